/*
 * Connects the picker's widgets to an adapter that holds the languages and the choice. The table
 * reads its rows from the adapter through closures, and the adapter answers through three signals:
 * reload the table, unmark one language, choice completed. setupViews has to fill in the closures
 * before a reload can show rows. The result leaves through languageSelectionObserver in
 * didSelectDone.
 */
#include "Tavrine/pickers/LanguageSelectionViewController.h"

#include <QLabel>
#include <QTimer>

#include "Tavrine/pickers/LanguageRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SearchBar.h"

namespace tavrine {

using platform::strings::localized;

LanguageSelectionViewController::LanguageSelectionViewController(std::shared_ptr<LanguageSelectionAdapter> adapter,
                                                                 platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "LanguageSelectionViewController"),
      languageSelectionAdapter(std::move(adapter)) {
  nonSpecializedAdapter = languageSelectionAdapter;
}

void LanguageSelectionViewController::loadView() { setView(makePickerView(*this, views, true)); }

void LanguageSelectionViewController::setupViews() {
  auto adapter = languageSelectionAdapter;
  PickerTable* table = views.table;
  table->numberOfSections = [] { return 1; };
  table->numberOfRows = [adapter](int) { return adapter->numberOfRows(); };
  table->heightForRow = [](platform::ui::IndexPath) -> std::optional<int> { return LanguageSelectionAdapter::rowHeight(); };
  table->cellForRow = [adapter](platform::ui::IndexPath p) -> QWidget* {
    // Made without a parent: the table's reloadData takes the cell over by parenting it to its
    // content.
    auto* cell = new LanguageTCell;
    cell->configure(adapter->viewModelAtIndexPath(p), adapter);
    return cell;
  };
  addPickerButtons(*this, localized("title_supported_languages"));
  connectPickerSearch(*this, *views.searchBar);
  // The real text comes with the reload signal, which calls directionsText; the blank holds a
  // line's height until then.
  views.directions->setText(" ");
  if (languageSelectionPurpose == LanguageSelectionPurpose::fileImport) {
    views.hint->setText(QString::fromStdString(localized("how_to_add_language_while_importing_file")));
  } else {
    views.hint->clear();
    views.hint->hide();
  }
}

std::string LanguageSelectionViewController::directionsText() const {
  switch (languageSelectionAdapter->languageSelectionPurpose) {
    case LanguageSelectionPurpose::baseLanguage: return localized("title_select_base_language");
    case LanguageSelectionPurpose::projectLanguages: return localized("title_select_project_languages");
    case LanguageSelectionPurpose::fileImport: {
      const auto& requester = languageSelectionAdapter->languageSelectionRequester;
      // Without an import-file requester there is no file name to put in the text, so the
      // directions stay empty.
      if (!requester || !requester->isImportFile) return {};
      return platform::strings::localizedFormat("title_select_file_language", {requester->fileName});
    }
  }
  return {};
}

void LanguageSelectionViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto adapter = languageSelectionAdapter;
  // The lock needs a controller owned by a shared_ptr; otherwise weak is empty and the handlers
  // below do nothing. Capturing a shared pointer instead would let the controller's own
  // subscriptions keep it alive.
  std::weak_ptr<LanguageSelectionViewController> weak =
      std::static_pointer_cast<LanguageSelectionViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  adapter->shouldReloadTable.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        auto self = weak.lock();
        if (!self || !self->views.table) return;
        self->views.directions->setText(QString::fromStdString(self->directionsText()));
        self->views.table->reloadData();
      })
      .disposed(disposeBag);
  adapter->deselectPreviouslySelectedCell.asObservable()
      .observeOn(main)
      .subscribe([weak](const KnownLanguage& language) {
        auto self = weak.lock();
        if (!self || !self->views.table) return;
        const int rows = self->languageSelectionAdapter->numberOfRows();
        // The signal carries a language, not a position, so the cells are scanned; a position
        // without a cell gives null and is passed over.
        for (int r = 0; r < rows; ++r) {
          auto* cell = dynamic_cast<LanguageTCell*>(self->views.table->cellForRowAt({0, r}));
          if (cell && cell->languageSelectionInfo && cell->languageSelectionInfo->language == language) {
            cell->markAsNotSelected();
            return;
          }
        }
      })
      .disposed(disposeBag);
  adapter->languageSelectionCompleted.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        // The pointer is locked again when the timer fires, since the screen may be gone by then.
        // The choice is reported before the screen is left.
        QTimer::singleShot(600, [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->didSelectDone();
          self->viewWillDismiss();
          self->leave(false);
        });
      })
      .disposed(disposeBag);
  // Comes last, so that signals raised by loading find the subscriptions in place.
  adapter->loadData();
}

void LanguageSelectionViewController::didSelectDone() {
  if (languageSelectionObserver) languageSelectionObserver(languageSelectionAdapter->payload());
}

}  // namespace tavrine
