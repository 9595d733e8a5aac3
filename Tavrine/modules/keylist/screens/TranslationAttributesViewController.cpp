/*
 * Draws the adapter's sections of filter options as a collection view and carries clicks, typed
 * names and dates back to the adapter, which holds the form state. Rows are looked up by section
 * and item number each time a cell is drawn, so the snapshots carry positions and no content.
 * Control runs in a loop: a cell reports to CellDelegates, the adapter changes its state and emits
 * on a relay, and configureBindings turns that into a reload, a selection mark, an alert or a date
 * picker. The chosen attributes leave through sendSelection, either debounced or on Done.
 */
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <algorithm>

#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/key/metadata/TranslationIssueInfo.h"
#include "Tavrine/translations/settings/screens/StatusTagCells.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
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
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using S = TranslationAttributesSection;
using C = TranslationAttributesCell;

namespace {

std::string memberName(const MemberLiteViewModel& m) { return personDisplayName(m.firstName, m.lastName); }

// The identity of a row is its place, "4/2" for the third row of section 4, and says nothing of
// what the row shows. A diff between two snapshots therefore sees rows added or dropped at the end
// of a section, but not a row whose content changed; such rows have to be reloaded by name.
std::string itemId(int section, int item) { return std::to_string(section) + "/" + std::to_string(item); }

// The row the adapter gives for the drawn place, in its cell; the cells report to
// the screen's delegates. A row of another kind than the cell leaves it as it is.
template <class Delegates>
void bindAttributesCell(const TranslationAttributesAdapter& a, const std::shared_ptr<Delegates>& d,
                        ui::CollectionViewCell& cell, ui::IndexPath path) {
  // The adapter returns a variant; visiting it wraps the held model itself, not the variant, so
  // that the bindings below can match on the model's own type.
  const auto row = std::visit([](const auto& m) { return ui::AnyHashable(m); }, a.rowViewModel({path.section, path.item}));
  // One binding for each cell kind registered in configureCollectionView. A new kind needs an
  // entry in both places, and in the layout provider's text chain if it is laid out as tiles.
  configureBoundCell(
      cell, row, boundTo<HeaderCCell>(d),
      cellBinding<RadioButtonCCell, FilterScopeSelectionViewModel>([&](RadioButtonCCell& c, const auto& m) {
        configureFilterMethodRow(c, m, delegateOf<FilteringScopeSelectionDelegate>(d));
      }),
      boundTo<EntityNameCCell>(d),
      cellBinding<LanguageCCell, StatefulLanguage>([&](LanguageCCell& c, const StatefulLanguage& m) {
        c.viewModel1 = m;
        c.delegate = delegateOf<EntityInteractionDelegate>(d);
        c._uiState = m.state;
        c.configure(m.language, m.state);
        c.setTick(m.state.selected);
      }),
      boundTo<DropdownCCell>(d),
      cellBinding<StatusCell, StatefulTranslationStatus>([&](StatusCell& c, const StatefulTranslationStatus& m) {
        // The card reports the stateful row to the panel, not the plain status.
        c.statefulViewModel = ui::AnyHashable(m);
        c.delegate = delegateOf<EntityInteractionDelegate>(d);
        c.configure(m.translationStatus, m.state, {});
        c.setTick(m.state.selected);
      }),
      cellBinding<TranslationIssueCell, StatefulTranslationIssue>([&](TranslationIssueCell& c, const auto& m) {
        c.configure(m.issue, m.state, ui::AnyHashable(m), delegateOf<EntityInteractionDelegate>(d));
        c.setTick(m.state.selected);
      }),
      cellBinding<MemberLiteCell, StatefulMemberLite>([&](MemberLiteCell& c, const StatefulMemberLite& m) {
        // The whole stateful row is handed over, not just the member, because
        // didRequestToSelectEntity recognises a member only as StatefulMemberLite.
        c.configure(m, delegateOf<EntityInteractionDelegate>(d));
        c.setTick(m.state.selected);
      }),
      asBuilt<MultiSelectReminderCell>());
}

}  // namespace

// The cells' delegates: each report goes to the adapter while it lives.
class TranslationAttributesViewController::CellDelegates : public HeaderInfoDelegate,
                                                           public FilteringScopeSelectionDelegate,
                                                           public EntityNameDelegate,
                                                           public EntityInteractionDelegate,
                                                           public DropdownMenuDelegate,
                                                           public DateSelectionDelegate {
 public:
  // Held weakly, so a delegate object that outlives the screen does not keep the adapter alive;
  // once the adapter is gone, reports are dropped without effect.
  explicit CellDelegates(std::weak_ptr<TranslationAttributesAdapter> adapter) : adapter_(std::move(adapter)) {}

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override {
    if (auto a = adapter_.lock()) a->didTapInfoButton(header);
  }
  void didTapOnSectionButton(int section) override {
    if (auto a = adapter_.lock()) a->didTapSectionButton(section);
  }
  void didSelectFilteringScope(FilteringMethod method, ApplyFilteringOn on) override {
    if (auto a = adapter_.lock()) a->didSelectScope(method, on);
  }
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override {
    if (auto a = adapter_.lock()) a->didChangeEntityName(text, purpose);
  }
  void didRequestToSelectEntity(const ui::AnyHashable& entity, EntityType type) override {
    auto a = adapter_.lock();
    if (!a) return;
    // Control stands for the tablet's Command key on this desktop; Return or Space on the
    // framed chip ticks or unticks it alone, as Control and a click do.
    const auto keys = QGuiApplication::keyboardModifiers();
    // The order decides when several apply. A key press counts as command even with Shift held,
    // and a click with both Shift and Control is a shift selection, since Shift is tested first.
    const SelectionModifier modifier = pressedByKeyboard                 ? SelectionModifier::command
                                       : keys & Qt::ShiftModifier     ? SelectionModifier::shift
                                       : keys & Qt::ControlModifier ? SelectionModifier::command
                                                                    : SelectionModifier::none;
    // The entity is tried against the four stateful row types in turn, and the first match picks
    // the overload of didInteract. A plain model, such as a status without its state, matches none
    // and the report is lost, which is why the cells are bound with their stateful rows.
    if (auto* l = entity.as<StatefulLanguage>()) a->didInteract(*l, type, modifier);
    else if (auto* s = entity.as<StatefulTranslationStatus>()) a->didInteract(*s, type, modifier);
    else if (auto* i = entity.as<StatefulTranslationIssue>()) a->didInteract(*i, type, modifier);
    else if (auto* m = entity.as<StatefulMemberLite>()) a->didInteract(*m, type, modifier);
  }
  // The interface requires these two, but rows in this panel are options to choose, so requests to
  // edit or remove them do nothing.
  void didRequestToEditEntity(const ui::AnyHashable&) override {}
  void didRequestToRemoveEntity(const ui::AnyHashable&, EntityType) override {}
  void didTapOnDropdown(DropdownIntent intent) override {
    if (auto a = adapter_.lock()) a->didTapDropdown(intent);
  }
  void didClearDropdown() override {
    if (auto a = adapter_.lock()) a->didTapClear();
  }
  // A missing date is passed on too, converted like any other, so the adapter hears of it rather
  // than the report ending here.
  void didSelectDate(std::optional<Date> date) override {
    if (auto a = adapter_.lock()) a->didSelectDate(timestampOf(date));
  }

  // While the list presses its framed chip.
  bool pressedByKeyboard = false;

 private:
  std::weak_ptr<TranslationAttributesAdapter> adapter_;
};

// The order of initialisation matters. The base class reads adapter->disposeBag while the
// parameter still holds the pointer; then the parameter is moved into
// translationAttributesAdapter. delegates_ is built from that member, as the parameter is empty by
// then, so the member must stay declared before delegates_ in the class.
TranslationAttributesViewController::TranslationAttributesViewController(
    std::shared_ptr<TranslationAttributesAdapter> adapter, rx::SchedulerPtr genericScheduler,
    DateSelectionFactory factory)
    : FilterPanelViewController(std::move(genericScheduler), "TranslationAttributesViewController", std::move(factory),
                                adapter->disposeBag),
      translationAttributesAdapter(std::move(adapter)),
      delegates_(std::make_shared<CellDelegates>(translationAttributesAdapter)) {}

TranslationAttributesViewController::~TranslationAttributesViewController() = default;

void TranslationAttributesViewController::setupViews() {
  // Handed over first, because configureCollectionView ends by asking the adapter for its sections
  // and counts. A workflow set on the screen after this point is not copied to the adapter here.
  translationAttributesAdapter->workflow = workflow;
  configureCollectionView();
  setupNavigationBar();
}

void TranslationAttributesViewController::configureCollectionView() {
  auto* view = mainCollectionView.data();
  view->registerCell(std::string(reuseIdentifier(C::HeaderCCell)), [] { return loadCellFromNib<HeaderCCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::RadioButtonCCell)), [] { return loadCellFromNib<RadioButtonCCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::EntityNameCCell)), [] { return loadCellFromNib<EntityNameCCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::StatusCell)), [] {
    auto* card = loadCellFromNib<StatusCell>();
    card->selectsOnClick = true;  // an option to pick, not a status to edit
    return card;
  });
  view->registerCell(std::string(reuseIdentifier(C::TranslationIssueCell)),
                     [] { return loadCellFromNib<TranslationIssueCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::MemberLiteCell)), [] { return loadCellFromNib<MemberLiteCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::MultiSelectReminderCell)),
                     [] { return loadCellFromNib<MultiSelectReminderCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::LanguageCCell)), [] { return loadCellFromNib<LanguageCCell>(); });
  view->registerCell(std::string(reuseIdentifier(C::DropdownCCell)), [] { return loadCellFromNib<DropdownCCell>(); });

  // The closures below are stored in the view, so they capture weakly; a strong capture would tie
  // the adapter's lifetime to the view's.
  std::weak_ptr<TranslationAttributesAdapter> weakAdapter = translationAttributesAdapter;
  QPointer<ui::CollectionView> weakView(view);
  // Works out the layout of one section whenever the view asks. If the adapter or view is gone, or
  // the number is no known section, a plain list layout stands in, so the code below can rely on
  // all three.
  view->setLayoutProvider([weakAdapter, weakView](int section, const ui::AnyHashable&) {
    auto a = weakAdapter.lock();
    auto s = translationAttributesSection(section);
    if (!a || !s || !weakView) return ui::SectionLayout::list(scaledPoints(45));
    // The width is read at each call, so the same section can be laid out differently below and
    // from 700 scaled points.
    auto layout = a->sectionLayout(*s, weakView->width() >= scaledPoints(700));
    // A section without rows takes no room (the automatic-translation and issue sections of the base value).
    if (a->numberOfItems(*s) == 0) layout.contentInsets = {};
    if (layout.kind == ui::SectionLayout::Kind::tiles) {
      // The estimated width grows to the widest option of the section.
      widenTilesToText(layout, *weakView, a->numberOfItems(*s), [&](int i) {
        // The text has to be the one the cell draws, or the tiles are measured for the wrong
        // width. A row kind not named in this chain yields an empty text and so adds nothing to
        // the measure.
        const auto row = a->rowViewModel({section, i});
        std::string text;
        if (auto* m = std::get_if<FilterScopeSelectionViewModel>(&row)) text = filterScopeText(*m);
        else if (auto* l = std::get_if<StatefulLanguage>(&row)) text = l->language.localizedNameCountryAndIdentifier;
        else if (auto* st = std::get_if<StatefulTranslationStatus>(&row)) text = st->translationStatus.name;
        else if (auto* is = std::get_if<StatefulTranslationIssue>(&row)) text = localizedTitle(is->issue);
        else if (auto* mb = std::get_if<StatefulMemberLite>(&row)) text = memberName(mb->member);
        else if (std::holds_alternative<EmptyViewModel>(row)) text = platform::strings::localized("macos_multi_select_reminder");
        return text;
      });
    }
    return layout;
  });

  std::weak_ptr<CellDelegates> weakDelegates = delegates_;
  // The item's id is ignored; the row is fetched afresh from its path, so a redrawn cell shows the
  // adapter's present state.
  view->setCellProvider(makeCellProvider(weakAdapter, [weakDelegates](const auto& me, ui::CollectionViewCell& cell,
                                                                        const ui::AnyHashable&, const CellPlace& place) {
    if (auto d = weakDelegates.lock()) bindAttributesCell(*me, d, cell, place.path);
  }));
  // Selection is shown only through the adapter's relays.
  view->allowsSelection = false;
  view->allowsMultipleSelection = false;
  // The two callbacks bracket a key press on the framed chip. didRequestToSelectEntity reads the
  // flag as the chip reports, so the report has to arrive between them; a delayed one would be
  // taken for a mouse click.
  chipsByKeyboard([weakDelegates] { if (auto d = weakDelegates.lock()) d->pressedByKeyboard = true; },
                  [weakDelegates] { if (auto d = weakDelegates.lock()) d->pressedByKeyboard = false; });
  // Comes last, as drawing needs the registered cells, the layout and the cell provider in place.
  reloadAll();
}

// The purpose is read once, while the bar is built, so it must be set before setupViews runs.
void TranslationAttributesViewController::setupNavigationBar() {
  setupPanelNavigationBar(platform::strings::localized(attributesViewPurpose == TranslationAttributesViewPurpose::baseValue
                                                           ? "base_value"
                                                           : "title_translation_attributes"),
                          true);
}

void TranslationAttributesViewController::reloadAll() {
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  const auto& a = *translationAttributesAdapter;
  // Sections without rows are added as well. This keeps a section's position in the view equal to
  // its TranslationAttributesSection value, which the layout provider and the cell binding depend
  // on.
  for (int s = 0; s < a.numberOfSections(); ++s) snapshot->appendSections({ui::AnyHashable(s)});
  for (int s = 0; s < a.numberOfSections(); ++s) {
    std::vector<ui::AnyHashable> items;
    const int count = a.numberOfItems(static_cast<S>(s));
    for (int i = 0; i < count; ++i) items.emplace_back(itemId(s, i));
    snapshot->appendItems(items, ui::AnyHashable(s));
  }
  mainCollectionView->applySnapshot(snapshot);
  // The snapshot alone would miss changed content: three statuses replaced by three others keep
  // the same ids, and the diff finds nothing to do. Reloading the data draws them anew.
  mainCollectionView->reloadData();
}

// The snapshot describes the whole list, so unnamed sections are included too, without being
// marked for reload. If named section 4 shrinks from three rows to two, "4/2" disappears while
// "4/0" and "4/1" are drawn again.
void TranslationAttributesViewController::reloadSections(const std::vector<S>& sections) {
  // Counts may have changed: rebuild the snapshot and draw the named sections' rows again.
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  const auto& a = *translationAttributesAdapter;
  std::vector<ui::AnyHashable> changed;
  for (int s = 0; s < a.numberOfSections(); ++s) snapshot->appendSections({ui::AnyHashable(s)});
  for (int s = 0; s < a.numberOfSections(); ++s) {
    std::vector<ui::AnyHashable> items;
    const int count = a.numberOfItems(static_cast<S>(s));
    const bool reload = std::find(sections.begin(), sections.end(), static_cast<S>(s)) != sections.end();
    for (int i = 0; i < count; ++i) {
      items.emplace_back(itemId(s, i));
      if (reload) changed.emplace_back(itemId(s, i));
    }
    snapshot->appendItems(items, ui::AnyHashable(s));
  }
  snapshot->reloadItems(changed);
  mainCollectionView->applySnapshot(snapshot);
}

void TranslationAttributesViewController::configureBindings() {
  const auto main = rx::MainScheduler::instance();
  // The subscriptions hold the screen weakly. After it is gone the cast yields null, and each
  // handler's check skips the work.
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<TranslationAttributesViewController>(weak.lock()); };
  auto& a = *translationAttributesAdapter;
  a.clearSectionsRelay.asObservable().observeOn(main).subscribe([self](const std::vector<S>& sections) {
    if (auto me = self()) me->reloadSections(sections);
  }).disposed(disposeBag);
  a.cellSelectionRelay.asObservable().observeOn(main).subscribe([self](const std::pair<AttributesIndexPath, bool>& p) {
    if (auto me = self()) me->showCellSelection(p.first.section, p.first.item, p.second);
  }).disposed(disposeBag);
  a.reloadMainView.asObservable().observeOn(main).subscribe([self](bool) {
    if (auto me = self()) me->reloadAll();
  }).disposed(disposeBag);
  a.restoreInitialSelections.asObservable()
      .delay(std::chrono::milliseconds(200), main)
      .observeOn(main)
      .subscribe([self](const AttributesIndexPath& path) {
        // Marks rows as selected and never clears one. The 200 ms delay gives a reload requested
        // at about the same time a chance to be applied first.
        if (auto me = self()) me->showCellSelection(path.section, path.item, true);
      })
      .disposed(disposeBag);
  // Debounced on the generic scheduler as the panel's other work; the payload is read where the form
  // state lives (the main thread), never from the generic thread.
  a.autoApplyFilter.asObservable()
      .debounce(std::chrono::milliseconds(300), genericScheduler)
      .observeOn(main)
      .subscribe([self](bool) {
        // Each signal restarts the 300 ms wait. Clicks at 0, 100 and 250 ms give one send at about
        // 550 ms, with the form state of that moment rather than of a particular click.
        if (auto me = self()) me->sendSelection();
      })
      .disposed(disposeBag);
  a.infoAlert.asObservable().observeOn(main).subscribe([self](const InfoAlert& alert) {
    if (auto me = self()) showInfoAlert(*me, alert);
  }).disposed(disposeBag);
  a.didIndicateToSelectDate.asObservable().observeOn(main).subscribe(
      [self](const std::optional<platform::docdb::Timestamp>& date) {
        // The picker reports to the same delegates as the cells: the chosen date goes through
        // didSelectDate to the adapter, and the text to show comes back on
        // updateSelectedDateRelay.
        if (auto me = self()) me->presentDatePicker(date, me->delegates_);
      }).disposed(disposeBag);
  a.updateSelectedDateRelay.asObservable().observeOn(main).subscribe(
      [self](const std::pair<AttributesIndexPath, std::string>& p) {
        if (auto me = self()) me->showDateText(p.first.section, p.first.item, p.second);
      }).disposed(disposeBag);
  // Called after all the subscriptions, so whatever the adapter emits while loading finds its
  // handlers in place.
  a.load();
}

// Shared by the automatic apply and Done. Without an observer the payload is not even built.
void TranslationAttributesViewController::sendSelection() {
  if (translationAttributesSelectionObserver)
    translationAttributesSelectionObserver(translationAttributesAdapter->currentSelectionPayload());
}

// Sends at once, whether or not an automatic apply has just gone out or is still waiting, so the
// observer can receive the same selection twice.
void TranslationAttributesViewController::didSelectDone() { sendSelection(); }

}  // namespace tavrine
