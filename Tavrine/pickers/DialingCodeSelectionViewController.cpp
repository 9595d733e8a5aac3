/*
 * Builds the dialing-code table and turns a tap on a row into one hand-over to the opener. The
 * table pulls its counts and rows from the adapter through closures, and search text goes to the
 * adapter on the generic scheduler. In the other direction, the adapter's relays arrive on the
 * main scheduler, where they reload the table or start the delay before closing. Cells refer to
 * the adapter weakly, while the controller and the table's closures keep it alive.
 */
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"

#include "Tavrine/ui_kit/MacStyleBottomBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

using platform::strings::localized;

DialingCodeCell::DialingCodeCell(QWidget* parent) : BaseTableViewCell(parent) {
  const FlagRowParts parts = buildFlagRow(*this, scaledPoints(6), true);
  contentView = parts.contentView;
  countryFlag = parts.flag;
  countryName = parts.title;
  countryDialingCode = parts.trailing;
  selectedStatus = parts.checkmark;
  cellSeparator = parts.separator;
}

// Fills the cell and may be called again on the same cell, so it sets or clears each part rather
// than relying on its earlier state.
void DialingCodeCell::configure(const DialingCodeSelectionViewModel& row,
                                std::weak_ptr<DialingCodeSelectionAdapter> newDelegate) {
  const QImage flag = countryFlagImage(row.alpha2Code);
  if (flag.isNull())
    countryFlag->clearImage();
  else
    countryFlag->setImage(flag);
  countryName->setText(toHtml(row.localizedCountryName));
  // Works on a copy because the plus sign shifts the highlight: "44" with a range starting at 0
  // becomes "+44" with the range starting at 1. The row stored below keeps the code without the
  // plus. A blank code shows a bare "+" with no ranges.
  StyledText code = row.dialingCode;
  if (code.string.trimmed().isEmpty()) code = StyledText{QStringLiteral("+"), {}, {}};
  else {
    code.string.prepend('+');
    for (auto& r : code.ranges) r.start += 1;
  }
  countryDialingCode->setText(toHtml(code));
  setAccessibleName(row.localizedCountryName.string + ' ' + code.string);
  selectedStatus->setVisible(row.isSelected);
  cellSeparator->setVisible(row.shouldShowCellSeparator);
  countryCodeSelectionInfo = row;
  delegate = std::move(newDelegate);
  // Old recognizers go first; otherwise a cell configured twice would answer one click twice.
  removeAllGestureRecognizers(contentView);
  if (row.allowsSelection) addTapGesture(contentView, this, "didTapOnThisCountry");
}

// Empties the visible parts and drops the tap gesture; configure then decides anew whether the row
// gets one.
void DialingCodeCell::prepareForReuse() {
  countryFlag->clearImage();
  countryName->clear();
  countryDialingCode->clear();
  cellSeparator->hide();
  selectedStatus->hide();
  removeAllGestureRecognizers(contentView);
}

// Sends the row as it was before the tap, while the cell's own copy and its tick flip. Repeated
// taps therefore alternate: starting from unselected, the first sends false and the second true.
// Without a configured row nothing happens; if the adapter is gone, only the tick changes.
void DialingCodeCell::didTapOnThisCountry() {
  if (!countryCodeSelectionInfo) return;
  const DialingCodeSelectionViewModel before = *countryCodeSelectionInfo;
  countryCodeSelectionInfo->isSelected = !before.isSelected;
  if (auto d = delegate.lock()) d->didSelectEntity(before);
  selectedStatus->setVisible(!before.isSelected);
}

// Keyboard focus is shown with the row highlight, which focusOutEvent takes away again.
void DialingCodeCell::focusInEvent(QFocusEvent* event) {
  BaseTableViewCell::focusInEvent(event);
  setHighlighted(true);
}

void DialingCodeCell::focusOutEvent(QFocusEvent* event) {
  BaseTableViewCell::focusOutEvent(event);
  setHighlighted(false);
}

DialingCodeSelectionViewController::DialingCodeSelectionViewController(
    std::shared_ptr<DialingCodeSelectionAdapter> adapter, platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "DialingCodeSelectionViewController"),
      countryCodeSelectionAdapter(std::move(adapter)) {}

void DialingCodeSelectionViewController::loadView() { setView(makePickerView(*this, views, false)); }

void DialingCodeSelectionViewController::setupViews() {
  auto adapter = countryCodeSelectionAdapter;
  PickerTable* table = views.table;
  table->numberOfSections = [adapter] { return adapter->numberOfSections(); };
  table->numberOfRows = [adapter](int section) { return adapter->numberOfRows(section); };
  table->cellForRow = [adapter](platform::ui::IndexPath p) -> QWidget* {
    const auto item = adapter->viewModelAtIndexPath(p);
    if (const auto* row = std::get_if<DialingCodeSelectionViewModel>(&item)) {
      auto* cell = new DialingCodeCell;
      cell->configure(*row, adapter);
      return cell;
    }
    // An item that is not a country row is taken to be the note; std::get would throw for any
    // other kind.
    auto* footer = new FooterTCell;
    footer->footerNote->setText(QString::fromStdString(std::get<FooterViewModel>(item).callout));
    return footer;
  };
  views.directions->hide();
  auto* title = NavBarView::loadFromNib();
  title->setTitle(localized("title_country_codes"), false);
  navigationItem().setTitleView(title);
  setTitle(localized("title_country_codes"));
  addCloseButton(false, true, true);
  if (macStyleBottomBar) macStyleBottomBar->primaryButton->hide();  // a tap closes; nothing to save
  // Searches once typing has paused for 300 ms, only when the text changed.
  auto last = std::make_shared<std::optional<std::string>>();
  auto generic = genericScheduler;
  views.searchBar->setDebounceMs(300);
  views.searchBar->debouncedTextDidChange = [adapter, generic, last](const std::string& text) {
    // The shared value starts unset, so even a first empty text counts as a change. With "44"
    // already searched, typing a 5 and deleting it within the pause yields "44" again and is
    // dropped here.
    if (*last == text) return;
    *last = text;
    generic->schedule([adapter, text] { adapter->search(text); });
  };
  // Resetting the remembered text lets the same search be made again after a cancel: "49", cancel,
  // "49" runs twice. An empty text reported after the cancel is dropped as a repeat.
  views.searchBar->cancelButtonClicked = [adapter, generic, last] {
    *last = std::string();
    generic->schedule([adapter] { adapter->search({}); });
  };
}

void DialingCodeSelectionViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The controller must already be owned by a shared_ptr here; otherwise this pointer is empty and
  // the callbacks below do nothing.
  std::weak_ptr<DialingCodeSelectionViewController> weak =
      std::static_pointer_cast<DialingCodeSelectionViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  countryCodeSelectionAdapter->shouldReloadTable.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock(); self && self->views.table) self->views.table->reloadData();
      })
      .disposed(disposeBag);
  // Counts taps so that a newer one overrules those still waiting. Taps at 0 and 200 ms get 1 and
  // 2; at 300 ms the first timer finds 2 and gives up, and at 500 ms the second hands its row
  // over.
  auto generation = std::make_shared<unsigned long>(0);
  countryCodeSelectionAdapter->didSelectCountryCode.asObservable()
      .observeOn(main)
      .subscribe([weak, generation](const DialingCodeSelectionViewModel& row) {
        const unsigned long mine = ++*generation;
        QTimer::singleShot(300, [weak, generation, mine, row] {
          auto self = weak.lock();
          if (!self || mine != *generation) return;
          // The opener gets the row before closing begins, and the local shared pointer keeps the
          // controller alive through both calls.
          if (self->countryCodeSelectionObserver) self->countryCodeSelectionObserver(row);
          self->closeView(nullptr);
        });
      })
      .disposed(disposeBag);
  // Loading comes after the subscriptions so that a reload it signals is not missed. An adapter
  // that was loaded beforehand is not loaded again.
  if (!countryCodeSelectionAdapter->loadingStarted) countryCodeSelectionAdapter->loadDialingCodes();
}

}  // namespace tavrine
