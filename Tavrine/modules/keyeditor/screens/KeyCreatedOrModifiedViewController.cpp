/*
 * Draws one adapter's sections as a panel and sends the user's choices back to that adapter.
 * Layouts and cells are computed on demand from the adapter's current rows, so selection state
 * lives there and not in the view. A choice travels from a cell to CellDelegates or straight to
 * the adapter; the adapter answers through relays, and one of them makes the panel pass its
 * current selections to keyCreationSelectionObserver. The workflow has to reach the adapter before
 * cells are bound, because language cells read it, and loading starts only after the relays are
 * subscribed.
 */
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"

#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyCriteriaCells.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/controls/Frames.h"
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

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using MS = KeyCreatedOrModifiedSection;

ui::SectionLayout keyCreatedOrModifiedSectionLayout(MS section, int width, bool horizontallyRegular) {
  // The rows are those of the key-attribute screen: the same kinds, the same sizes.
  using K = KeyAttributesSection;
  switch (section) {
    case MS::languageScopeTitle: return keyAttributesSectionLayout(K::keySearchTitle, width, horizontallyRegular);
    case MS::keyCreatedDateTitle:
    case MS::keyCreatedByTitle: return keyAttributesSectionLayout(K::modifiedDateTitle, width, horizontallyRegular);
    case MS::languageFilteringMethods:
    case MS::keyCreatedDateMethods:
    case MS::keyCreatedByMethods: return keyAttributesSectionLayout(K::modifiedDateMethods, width, horizontallyRegular);
    // The tile kind matters beyond the look: the layout provider widens only layouts of this kind
    // to fit their text.
    case MS::languageOptions: {
      auto layout = ui::SectionLayout::tiles(scaledPoints(110), scaledPoints(50), 10);
      layout.contentInsets = {10, 15, 0, 15};
      return layout;
    }
    case MS::keyCreatedDateQuery: return keyAttributesSectionLayout(K::modifiedDateQuery, width, horizontallyRegular);
    case MS::keyCreatedByMembers: return keyAttributesSectionLayout(K::modifiedByOptions, width, horizontallyRegular);
  }
  // Taken for a section value that no case above handles. It is the same plain list the layout
  // provider falls back to when it cannot resolve a section.
  return ui::SectionLayout::list(scaledPoints(45));
}

// Receives what the cells report and turns it into adapter calls. The controller owns this object,
// cells get weak references to it, and it holds the adapter weakly in turn, so a late report from
// a cell does nothing once either has gone.
class KeyCreatedOrModifiedViewController::CellDelegates : public FilteringScopeSelectionDelegate,
                                                          public DateSelectionDelegate,
                                                          public EntityInteractionDelegate {
 public:
  explicit CellDelegates(std::weak_ptr<KeyCreatedOrModifiedAdapter> adapter) : adapter_(std::move(adapter)) {}
  void didSelectFilteringScope(FilteringMethod method, ApplyFilteringOn on) override {
    auto a = adapter_.lock();
    if (!a) return;
    // Only the group of radios matters here, so four date targets collapse into one section. For
    // example, translationModifiedDate makes dates true and is reported as keyCreatedDateMethods,
    // while any target that is neither a language nor a date counts as a member method.
    const bool dates = on == ApplyFilteringOn::keyCreatedDate || on == ApplyFilteringOn::keyModifiedDate ||
                       on == ApplyFilteringOn::translationCreatedDate || on == ApplyFilteringOn::translationModifiedDate;
    a->didChooseMethod(method, on == ApplyFilteringOn::language ? MS::languageFilteringMethods
                               : dates                          ? MS::keyCreatedDateMethods
                                                                : MS::keyCreatedByMethods);
  }
  // An empty date is forwarded as well, not dropped, so the adapter hears about that choice too.
  void didSelectDate(std::optional<Date> date) override {
    if (auto a = adapter_.lock()) a->didChooseDate(timestampOf(date));
  }
  void didRequestToSelectEntity(const ui::AnyHashable& entity, EntityType type) override {
    auto a = adapter_.lock();
    if (!a) return;
    // didTapLanguage takes a row index, but the cell reports a language, so the row is searched by
    // id. If the third row holds that id, the adapter gets index 2; a language no longer among the
    // rows changes nothing.
    if (auto* language = entity.as<StatefulLanguage>()) {
      for (int i = 0; i < a->numberOfItems(MS::languageOptions); ++i) {
        auto row = a->cellViewModel({MS::languageOptions, i});
        if (auto* l = std::get_if<ScopedLanguageRow>(&row); l && l->language.id == language->language.id)
          a->didTapLanguage(i);
      }
      return;
    }
    a->didRequestToSelectEntity(entity, type);
  }
  // This panel only selects, so requests to edit or remove an entity are accepted and ignored.
  void didRequestToEditEntity(const ui::AnyHashable&) override {}
  void didRequestToRemoveEntity(const ui::AnyHashable&, EntityType) override {}

 private:
  std::weak_ptr<KeyCreatedOrModifiedAdapter> adapter_;
};

// The base class is initialised first and reads disposeBag from the parameter, which is moved only
// afterwards. From then on the parameter is empty, so the later members read from
// keyCreatedOrModifiedAdapter; they rely on it being declared before them in the class.
KeyCreatedOrModifiedViewController::KeyCreatedOrModifiedViewController(
    std::shared_ptr<KeyCreatedOrModifiedAdapter> adapter, rx::SchedulerPtr genericScheduler, DateSelectionFactory factory)
    : FilterPanelViewController(std::move(genericScheduler), "KeyCreatedOrModifiedViewController", std::move(factory),
                                adapter->disposeBag),
      keyCreatedOrModifiedAdapter(std::move(adapter)),
      keyModifiedViewPurpose(keyCreatedOrModifiedAdapter->keyModifiedViewPurpose),
      delegates_(std::make_shared<CellDelegates>(keyCreatedOrModifiedAdapter)) {
  nonSpecializedAdapter = keyCreatedOrModifiedAdapter;
}

KeyCreatedOrModifiedViewController::~KeyCreatedOrModifiedViewController() = default;

void KeyCreatedOrModifiedViewController::setupViews() {
  keyCreatedOrModifiedAdapter->setWorkflow(workflow);
  setupCollectionView();
  setupNavigationBar();
}

void KeyCreatedOrModifiedViewController::setupCollectionView() {
  auto* view = mainCollectionView.data();
  registerKeyCriteriaCells(*view);
  view->registerCell("LanguageCCell", [] { return loadCellFromNib<LanguageCCell>(); });

  // The view keeps the closures below, so they watch the adapter and the view without owning
  // either. Both are checked on each call.
  std::weak_ptr<KeyCreatedOrModifiedAdapter> weakAdapter = keyCreatedOrModifiedAdapter;
  QPointer<ui::CollectionView> weakView(view);
  view->setLayoutProvider([weakAdapter, weakView](int section, const ui::AnyHashable&) {
    auto a = weakAdapter.lock();
    auto s = keyCreatedOrModifiedSection(section);
    if (!a || !s || !weakView) return ui::SectionLayout::list(scaledPoints(45));
    // Tiles are laid out in the viewport, but the regular or compact choice uses the full width,
    // so a scroll bar cannot flip it. At a scale of 1, a view 700 wide with a viewport of 685
    // still counts as regular.
    auto layout = keyCreatedOrModifiedSectionLayout(*s, weakView->viewport()->width(), weakView->width() >= scaledPoints(700));
    // A section without rows (the languages of a key criterion) takes no room, and the
    // date then opens the screen.
    if (a->numberOfItems(*s) == 0) layout.contentInsets = {};
    if (*s == MS::keyCreatedDateTitle && !a->isTranslationPurpose()) layout.contentInsets.top = 0;
    // The callback returns the text each tile must fit; a row of another kind yields an empty
    // string and so asks for no extra width.
    if (layout.kind == ui::SectionLayout::Kind::tiles)
      widenTilesToText(layout, *weakView, a->numberOfItems(*s), [&](int item) {
        const auto row = a->cellViewModel({*s, item});
        if (auto* m = std::get_if<FilterScopeSelectionViewModel>(&row)) return filterScopeText(*m);
        if (auto* l = std::get_if<ScopedLanguageRow>(&row)) return l->language.localizedNameCountryAndIdentifier;
        return std::string();
      });
    return layout;
  });

  std::weak_ptr<CellDelegates> weakDelegates = delegates_;
  view->setCellProvider(makeCellProvider(weakAdapter, [weakDelegates](
                                                          const std::shared_ptr<KeyCreatedOrModifiedAdapter>& a,
                                                          ui::CollectionViewCell& cell, const ui::AnyHashable&,
                                                          const CellPlace& place) {
    auto d = weakDelegates.lock();
    const auto s = keyCreatedOrModifiedSection(place.path.section);
    if (!d || !s) return;
    // The four receivers are headers, methods, dates and members, in that order: headers and the
    // date dropdown talk to the adapter directly, method radios and member cards go through
    // CellDelegates.
    bindKeyCriteriaCell(cell, keyCriteriaItem(a->cellViewModel({*s, place.path.item})), {a, d, a, d},
                        cellBinding<LanguageCCell, ScopedLanguageRow>([&](LanguageCCell& language, const auto& m) {
                          const UiState state{m.selected, a->workflow(), UserInteractionStatus::interactionEnabled,
                                              std::nullopt, true};
                          // The language is wrapped as a StatefulLanguage, the type CellDelegates
                          // looks for when an entity is selected. Its selected flag comes from the
                          // adapter's row.
                          language.viewModel1 = StatefulLanguage{m.language.id, m.language, state};
                          language.delegate = std::weak_ptr<EntityInteractionDelegate>(d);
                          language._uiState = state;
                          language.configure(m.language, state);
                        }));
  }));
  // Several members and languages may be chosen; the adapter keeps them and drives the look.
  view->allowsSelection = false;
  chipsByKeyboard();
  view->allowsMultipleSelection = true;
  reloadPanelSections(*keyCreatedOrModifiedAdapter, std::vector<MS>{});
}

void KeyCreatedOrModifiedViewController::setupNavigationBar() {
  setupPanelNavigationBar(localizedTitle(keyModifiedViewPurpose), false);
}

void KeyCreatedOrModifiedViewController::configureBindings() {
  bindPanelRelays(keyCreatedOrModifiedAdapter, delegates_);
  const auto main = rx::MainScheduler::instance();
  // Subscriptions hold the controller weakly; casting an expired pointer gives null, and the
  // handlers then do nothing.
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<KeyCreatedOrModifiedViewController>(weak.lock()); };
  auto& a = *keyCreatedOrModifiedAdapter;
  // No pause: every applied change leaves at once.
  a.autoApplyFilter.asObservable().observeOn(main).subscribe([self](bool) {
    if (auto me = self()) me->didSelectDone();
  }).disposed(disposeBag);
  a.infoAlert.asObservable().observeOn(main).subscribe([self](const InfoAlert& alert) {
    if (auto me = self()) showInfoAlert(*me, alert);
  }).disposed(disposeBag);
  // Must stay last: a value emitted during loading would otherwise be missed by relays that have
  // no subscriber yet.
  a.loadData();
}

void KeyCreatedOrModifiedViewController::didSelectDone() {
  // Calling an empty std::function throws, so an embedder that sets no observer is skipped. The
  // selections are read at this moment, not taken from the event that led here.
  if (keyCreationSelectionObserver) keyCreationSelectionObserver(keyCreatedOrModifiedAdapter->currentSelections());
}

}  // namespace tavrine
