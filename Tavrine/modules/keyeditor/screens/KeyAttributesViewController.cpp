/*
 * Renders the key-attribute form and carries edits in a loop through its adapter. Taps and picked
 * dates enter the adapter through CellDelegates or directly; the adapter announces a change on
 * autoApplyFilter, and after a pause the current criteria go to the observer. Views are set up
 * before the bindings, and the bindings end by loading the data, so rows and subscribers exist
 * when it arrives. The closures given to the view and the subscription hold weak references, so
 * none of them keeps the adapter, the delegates or the screen alive.
 */
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"

#include <algorithm>

#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/modules/keyeditor/screens/KeyCriteriaCells.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using S = KeyAttributesSection;

namespace {

constexpr int kSideInset = 15;

}  // namespace

// Charges every column its minimum width plus one spacing. At a scale where 240 points stay 240,
// width 760 with insets 30 and spacing 10 gives 730 / 250 = 2 columns; width 529 gives 499 / 250 =
// 1, so a list. A width that the insets use up counts as no columns and also gives a list, with no
// division of a negative number.
ui::SectionLayout memberColumnsLayout(int width, int leadingTrailingInsets, int spacing) {
  const int minimum = scaledPoints(240);
  const int available = width - leadingTrailingInsets;
  const int columns = available > 0 ? available / (minimum + spacing) : 0;
  auto layout = columns < 2 ? ui::SectionLayout::list(scaledPoints(60)) : ui::SectionLayout::columns(columns, scaledPoints(60), spacing);
  // Set after the choice, so that the single-column list gets the same gaps as the columns.
  layout.interItemSpacing = layout.lineSpacing = spacing;
  return layout;
}

// Picks a base layout and a top gap for each kind of section, then adds the insets. The switch has
// no default, so compilers that check enum switches can point out a new section; until it is
// listed, it would get a default-constructed layout.
ui::SectionLayout keyAttributesSectionLayout(S section, int width, bool horizontallyRegular) {
  ui::SectionLayout layout;
  int top = 0;
  // Method options are tiles of at least 150 scaled points that wrap as the width allows. Only the
  // gap between neighbours varies by section; wrapped lines always touch.
  const auto method = [](int spacing) {
    auto l = ui::SectionLayout::tiles(scaledPoints(150), scaledPoints(45), spacing);
    l.lineSpacing = 0;
    return l;
  };
  switch (section) {
    case S::keySearchTitle: layout = ui::SectionLayout::list(scaledPoints(45)); break;
    case S::descriptionTitle:
    case S::descriptionSearchTitle:
    case S::screenshotTitle:
    case S::pluralTitle:
    case S::charLimitTitle:
    case S::customAttributesSearchTitle:
    case S::modifiedByTitle:
    case S::modifiedDateTitle:
      layout = ui::SectionLayout::list(scaledPoints(45));
      top = 45;
      break;
    case S::keySearchMethods:
    case S::descriptionMethods:
    case S::descriptionSearchMethods:
    case S::customAttributesSearchMethods: layout = method(15); break;
    case S::screenshotMethods:
    case S::pluralMethods:
    case S::charLimitMethods:
    case S::modifiedByMethods:
    case S::modifiedDateMethods: layout = method(0); break;
    case S::keySearchQuery:
    case S::descriptionSearchQuery:
    case S::customAttributesSearchQuery:
    case S::modifiedDateQuery:
      // Half the row in a wide window, the whole row in a narrow one.
      layout = horizontallyRegular ? ui::SectionLayout::columns(2, scaledPoints(45), 0)
                                   : ui::SectionLayout::list(scaledPoints(45));
      top = 10;
      break;
    case S::modifiedByOptions:
      // The column count needs both side insets taken off, and they must match the ones applied at
      // the end, or the cards would be counted for a width they do not get.
      layout = memberColumnsLayout(width, 2 * kSideInset, 10);
      top = 10;
      break;
  }
  // Applied after the switch because each case replaces the whole layout, which would discard
  // insets set earlier.
  layout.contentInsets = {top, kSideInset, 0, kSideInset};
  return layout;
}

// The radio rows and the date picker report here; the adapter takes the rest itself.
class KeyAttributesViewController::CellDelegates : public FilteringScopeSelectionDelegate,
                                                   public DateSelectionDelegate {
 public:
  // Held weakly, so a picker or row that still has this delegate does not prolong the adapter's
  // life; a report that comes after the adapter is gone is dropped.
  explicit CellDelegates(std::weak_ptr<KeyAttributesAdapter> adapter) : adapter_(std::move(adapter)) {}
  void didSelectFilteringScope(FilteringMethod method, ApplyFilteringOn on) override {
    if (auto a = adapter_.lock()) a->didChooseMethod(method, on);
  }
  void didSelectDate(std::optional<Date> date) override {
    // An empty date is not filtered out here: it goes through timestampOf to the adapter like any
    // other.
    if (auto a = adapter_.lock()) a->didChooseDate(timestampOf(date));
  }

 private:
  std::weak_ptr<KeyAttributesAdapter> adapter_;
};

// The adapter must not be null: the base initializer reads its disposeBag. Bases are initialized
// before members, so that read happens before the pointer is moved. The delegates are then built
// from the member and not from the emptied parameter, which relies on keyAttributesAdapter being
// declared before delegates_.
KeyAttributesViewController::KeyAttributesViewController(std::shared_ptr<KeyAttributesAdapter> adapter,
                                                         rx::SchedulerPtr genericScheduler,
                                                         DateSelectionFactory factory)
    : FilterPanelViewController(std::move(genericScheduler), "KeyAttributesViewController", std::move(factory),
                                adapter->disposeBag),
      keyAttributesAdapter(std::move(adapter)),
      delegates_(std::make_shared<CellDelegates>(keyAttributesAdapter)) {
  nonSpecializedAdapter = keyAttributesAdapter;
}

KeyAttributesViewController::~KeyAttributesViewController() = default;

void KeyAttributesViewController::setupViews() {
  setupCollectionView();
  setupNavigationBar();
}

// Registers the cells and installs the layout and cell providers before the first reload, which
// needs all of them. The text field cell is registered here in addition to the shared criteria
// cells.
void KeyAttributesViewController::setupCollectionView() {
  auto* view = mainCollectionView.data();
  registerKeyCriteriaCells(*view);
  view->registerCell("EntityNameCCell", [] { return loadCellFromNib<EntityNameCCell>(); });

  std::weak_ptr<KeyAttributesAdapter> weakAdapter = keyAttributesAdapter;
  QPointer<ui::CollectionView> weakView(view);
  view->setLayoutProvider([weakAdapter, weakView](int section, const ui::AnyHashable&) {
    auto a = weakAdapter.lock();
    auto s = keyAttributesSection(section);
    // A layout may be requested while the screen is being torn down or for an unknown section; a
    // plain list row is the answer then.
    if (!a || !s || !weakView) return ui::SectionLayout::list(scaledPoints(45));
    // Columns are counted from the viewport, the area rows really get, while the wide or narrow
    // choice uses the whole view. A scroll bar that takes room therefore does not switch a window
    // between the two.
    const int width = weakView->viewport()->width();
    auto layout = keyAttributesSectionLayout(*s, width, weakView->width() >= scaledPoints(700));
    // Only the method tiles can cut off their text, so only they are widened. A row that is not a
    // method option yields an empty string and asks for no extra width.
    if (layout.kind == ui::SectionLayout::Kind::tiles)
      widenTilesToText(layout, *weakView, a->numberOfItems(*s), [&](int item) {
        const auto row = a->cellViewModel({*s, item});
        const auto* m = std::get_if<FilterScopeSelectionViewModel>(&row);
        return m ? filterScopeText(*m) : std::string();
      });
    return layout;
  });

  std::weak_ptr<CellDelegates> weakDelegates = delegates_;
  view->setCellProvider(makeCellProvider(weakAdapter, [weakDelegates](const std::shared_ptr<KeyAttributesAdapter>& a,
                                                                        ui::CollectionViewCell& cell, const ui::AnyHashable&,
                                                                        const CellPlace& place) {
    auto d = weakDelegates.lock();
    const auto s = keyAttributesSection(place.path.section);
    // Without the delegates or a known section the cell is left unbound.
    if (!d || !s) return;
    // The adapter serves as its own delegate in three of the four places; the second takes the
    // radio rows' reports through CellDelegates. The text field's binder is passed in separately,
    // matching its separate registration above.
    bindKeyCriteriaCell(cell, keyCriteriaItem(a->cellViewModel({*s, place.path.item})), {a, d, a, a},
                        boundTo<EntityNameCCell>(a));
  }));
  // Rows change their own look; the adapter drives the selection.
  view->allowsSelection = false;
  chipsByKeyboard();
  view->allowsMultipleSelection = false;
  reloadAll();
}

void KeyAttributesViewController::setupNavigationBar() {
  setupPanelNavigationBar(platform::strings::localized("title_key_attributes"), true);
}

void KeyAttributesViewController::reloadAll() { reloadPanelSections(*keyAttributesAdapter, std::vector<S>{}); }

void KeyAttributesViewController::configureBindings() {
  bindPanelRelays(keyAttributesAdapter, delegates_);
  const auto main = rx::MainScheduler::instance();
  // The subscription is held by the screen's own disposeBag, so a strong pointer in it would form
  // a cycle and the screen would never be freed.
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<KeyAttributesViewController>(weak.lock()); };
  // A burst of changes (typing) leaves as one criteria update. The form is locked, but the
  // editor is handed the payload on the main thread like every other screen's report.
  keyAttributesAdapter->autoApplyFilter.asObservable()
      .debounce(std::chrono::milliseconds(300), genericScheduler)
      .observeOn(main)
      .subscribe([self](bool) {
        // The emitted flag is ignored and the criteria are read only now, so the payload has the
        // latest state. Changes at 0, 100 and 250 ms restart the pause twice and leave as one
        // payload at about 550 ms. If the screen is gone by then, nothing is sent.
        if (auto me = self()) me->didSelectDone();
      })
      .disposed(disposeBag);
  // Last, so that whatever loading emits already has its subscribers.
  keyAttributesAdapter->loadData();
}

EntityPayload KeyAttributesViewController::selectionPayload() const {
  EntityPayload payload;
  payload.data = {ui::AnyHashable(keyAttributesAdapter->currentSelections())};
  payload.entityType = EntityType::translationKey;
  payload.transactionMode = TransactionMode::createOrUpdate;
  return payload;
}

// Serves both the Done button and the pause above, so Done sends at once and a pending change may
// still send the same criteria again. Without an observer the payload is not even built.
void KeyAttributesViewController::didSelectDone() {
  if (keyAttributesSelectionObserver) keyAttributesSelectionObserver(selectionPayload());
}

}  // namespace tavrine
