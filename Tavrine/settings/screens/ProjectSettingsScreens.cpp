/*
 * Builds the list and form screens of platforms and features by filling hook tables with cell
 * registrations, cell binders and section layouts. Each list maker supplies an editor function
 * that calls the matching form maker, which configures the form adapter with the record before
 * wrapping it in hooks and a screen. The callbacks made here hold adapters and screens weakly and
 * do nothing once these are gone, while the screen itself is given the adapter as a shared
 * pointer. Requests coming from a form pass through the main scheduler before they open a picker.
 */
#include "Tavrine/settings/screens/ProjectSettingsScreens.h"

#include "Tavrine/settings/screens/FeatureCell.h"
#include "Tavrine/settings/screens/PlatformCell.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ImportableImageFile.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/pickers/CountryPickerRouting.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

// ---- platforms

namespace {

// Maps each section of the platform form to its layout. The row arguments are height, whether that
// height is an estimate, and the gap above; the built-in platforms are the one section laid out as
// cards, 200 by 56 with a gap of 10.
ui::SectionLayout platformFormLayout(int section, int) {
  using S = CreatePlatformSection;
  switch (static_cast<S>(section)) {
    case S::platformId: return settingsRowLayout(35, false, 15);
    case S::platformName: return settingsRowLayout(35, false, 15);
    case S::platformIcon: return settingsRowLayout(31, false, 30);
    case S::dragAndDropArea: return settingsRowLayout(116, false, 15);
    case S::orPickExistingPlatform: return settingsRowLayout(39, true, 30);
    case S::prebuiltPlatforms: return settingsCardLayout(200, 56, 10);
    case S::savePlatform: return settingsRowLayout(74, true, 30);
    case S::deletePlatform: return settingsRowLayout(116, true, 30);
  }
  // Reached when the section number matches no enumerator, since the cast doesn't check it; such a
  // section gets the layout of a plain text row.
  return settingsRowLayout(35, false, 15);
}

// Opens the file picker over the screen and hands the first chosen file to the form. The result
// may arrive after the form or the screen has gone, so the callback holds both weakly and locks
// them when it runs.
void presentIconPicker(SettingsFormViewController& screen, std::weak_ptr<CreatePlatformAdapter> form) {
  ui::FilePickerRequest request;
  request.allowedExtensions = {"pdf", "png", "jpg", "jpeg", "gif", "heic", "tiff", "bmp", "webp", "svg"};
  // The base class hands out a pointer of its own type, hence the cast. The screen must already be
  // owned by a shared pointer: otherwise the lock gives null and the error alert below has no
  // screen to appear on.
  auto weakScreen = std::weak_ptr<SettingsFormViewController>(
      std::static_pointer_cast<SettingsFormViewController>(screen.weak_from_this().lock()));
  ui::FilePicker::present(screen.view(), request, [form, weakScreen](const std::vector<std::string>& paths) {
    auto adapter = form.lock();
    // An empty list means that nothing was picked, and it also guards the call to front below.
    if (!adapter || paths.empty()) return;
    const std::filesystem::path file(paths.front());
    const ImportableImageUti kind = importableImageKind(file);
    // The extension list only narrows what the picker offers; the kind found for the file itself
    // decides whether it goes on to the form. A refused file leaves the form untouched and shows
    // an alert if the screen is still there.
    if (kind == ImportableImageUti::unsupported) {
      if (auto s = weakScreen.lock()) showErrorAlert(*s, std::make_exception_ptr(TavrineError::unsupportedImagefile()));
      return;
    }
    adapter->didPickImageFile(file, kind);
  });
}

// Lists the bindings for the cells registered by the platform form, most of them with the form
// adapter as the cell's delegate. The card's lambda captures by reference, so it must not be kept
// after this call returns.
void bindPlatformFormCell(const std::shared_ptr<CreatePlatformAdapter>& me, ui::CollectionViewCell& cell,
                          const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityIdCCell>(me), boundTo<EntityNameCCell>(me),
                     boundTo<EntityIconCCell2>(me), boundTo<DragAndDropCell>(me), shown<FooterCCell>(),
                     cellBinding<PlatformCell, StatefulPlatform>([&](PlatformCell& card, const StatefulPlatform& m) {
                       // Here the card reports to the form through its `delegate` field, with the
                       // stateful record stored beside it. The delegate parameter of configure is
                       // therefore left empty, unlike on the platforms list, where the adapter is
                       // passed through it.
                       card.statefulViewModel = ui::AnyHashable(m);
                       card.delegate = delegateOf<EntityInteractionDelegate>(me);
                       card.configure(m.platform, m.state, {});
                     }),
                     boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me));
}

}  // namespace

// Configures the form with the record and the project's platforms first, so that the hooks and the
// screen are built around an adapter that already knows what it edits. An empty `platform` makes a
// new one.
std::shared_ptr<SettingsFormViewController> makeCreatePlatformScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<CreatePlatformAdapter> form,
    const std::optional<PlatformViewModel>& platform, const std::vector<PlatformViewModel>& currentPlatforms) {
  form->configure(platform, currentPlatforms, false);
  auto hooks = settingsFormHooks(
      form, "create_a_new_platform_title", "edit_platform", "common_platform",
      [](ui::CollectionView& view) {
        // The cell types registered here have to match the bindings in bindPlatformFormCell: a new
        // kind of cell needs an entry in both.
        registerSettingsCell<EntityIdCCell>(view, "EntityIdCCell");
        registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
        registerSettingsCell<EntityIconCCell2>(view, "EntityIconCCell2");
        registerSettingsCell<DragAndDropCell>(view, "DragAndDropCell");
        registerSettingsCell<FooterCCell>(view, "FooterCCell");
        registerSettingsCell<PlatformCell>(view, "PlatformCell");
        registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
        registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
      },
      bindPlatformFormCell, platformFormLayout);
  std::weak_ptr<CreatePlatformAdapter> weak = form;
  addFormBindings(hooks, [weak](SettingsFormViewController& screen, rx::DisposeBag& bag) {
    auto f = weak.lock();
    if (!f) return;
    auto weakScreen = std::weak_ptr<SettingsFormViewController>(
        std::static_pointer_cast<SettingsFormViewController>(screen.weak_from_this().lock()));
    // The emitted bool is ignored, as the emission alone is the request. Moving it to the main
    // scheduler keeps the file picker on the GUI thread, and the screen's bag ends the
    // subscription.
    f->showDocumentPicker.asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([weakScreen, weak](bool) {
          if (auto s = weakScreen.lock()) presentIconPicker(*s, weak);
        })
        .disposed(bag);
  });
  return std::make_shared<SettingsFormViewController>(std::move(genericScheduler), form, std::move(hooks));
}

namespace {

void bindPlatformCard(const std::shared_ptr<ManagePlatformsAdapter>& me, ui::CollectionViewCell& cell,
                      const ui::AnyHashable& item) {
  bindSettingsCard<PlatformCell, PlatformViewModel>(me, cell, item,
                                                    [&](PlatformCell& card, const PlatformViewModel& p, auto delegate) {
                                                      card.configure(p, me->cardState(p), std::move(delegate));
                                                    });
}

}  // namespace

// Builds the platforms list with cards 240 by 56. The scheduler is copied into the editor function
// before the last line moves it into the list screen, so forms opened later still have it.
std::shared_ptr<SettingsListViewController> makeManagePlatformsScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManagePlatformsAdapter> list,
    std::function<std::shared_ptr<CreatePlatformAdapter>()> makeForm) {
  std::weak_ptr<ManagePlatformsAdapter> weak = list;
  auto hooks = settingsListHooks<ManagePlatformsAdapter, PlatformViewModel>(
      list, "title_platforms", "common_platform",
      [](ui::CollectionView& view) { registerSettingsCell<PlatformCell>(view, "PlatformCell"); }, bindPlatformCard,
      240, 56,
      [genericScheduler, makeForm, weak](const std::optional<PlatformViewModel>& platform) {
        // Returns a null screen when the list adapter has gone or no form factory was given, so
        // callers must check the result. The current platforms are read when the editor opens, not
        // when the list is built, so the form sees records added in between.
        auto a = weak.lock();
        if (!a || !makeForm) return std::shared_ptr<SettingsFormViewController>();
        return makeCreatePlatformScreen(genericScheduler, makeForm(), platform, a->primaryEntities());
      });
  return std::make_shared<SettingsListViewController>(std::move(genericScheduler), list, std::move(hooks));
}

// ---- features

namespace {

// Maps each section of the feature form to its layout, in the same way as the platform form.
// Chosen countries are cards 200 by 42 and the card for adding more is 300 by 84; the remaining
// sections are rows across the screen.
ui::SectionLayout featureFormLayout(int section, int) {
  using S = CreateFeatureSection;
  switch (static_cast<S>(section)) {
    case S::featureId: return settingsRowLayout(35, false, 15);
    case S::featureName: return settingsRowLayout(35, false, 15);
    case S::availabilitySegment: return settingsRowLayout(46, true, 30);
    case S::availabilityExplanation: return settingsRowLayout(39, true, 10);
    case S::selectedCountries: return settingsCardLayout(200, 42, 15);
    case S::addAnotherCountrySection: return settingsCardLayout(300, 84, 10);
    case S::saveFeature: return settingsRowLayout(74, true, 30);
    case S::deleteSection: return settingsRowLayout(116, true, 30);
  }
  return settingsRowLayout(35, false, 15);
}

// Opens the built-in country picker, or nothing if there is no factory or the factory returns
// null. The observer, the earlier choice and the config are all set before the picker is
// presented, so it appears with its selection in place.
void presentCountryPicker(SettingsFormViewController& screen, const CountryPickerFactory& factory,
                          std::weak_ptr<CreateFeatureAdapter> form, const CountrySelectionConfig& config) {
  if (!factory) return;
  auto picker = factory(config);
  if (!picker) return;
  picker->countrySelectionObserver = [form](const std::vector<TavrineCountry>& countries) {
    if (auto a = form.lock()) a->didSelectCountries.onNext(countries);
  };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // Building a set drops duplicates, so a country listed twice in the config counts as one
  // selected country.
  picker->countrySelectionAdapter->formSelectedCountries = std::unordered_set<TavrineCountry>(
      config.previouslySelectedCountries.begin(), config.previouslySelectedCountries.end());
  picker->countrySelectionAdapter->countrySelectionConfig = config;
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  screen.present(navigation, true);
}

// Opens the country module's picker. Its countries are of another type than the built-in picker's,
// so they reach the form through a separate subject, didSelectCountriesNew.
void presentModuleCountryPicker(SettingsFormViewController& screen, std::shared_ptr<countries::CountryProvider> provider,
                                std::weak_ptr<CreateFeatureAdapter> form, const CountrySelectionConfig& config) {
  auto picker = makeModuleCountryPicker(
      config, std::move(provider), CountryPickerOpener::featureForm,
      [form](const std::vector<std::shared_ptr<countries::Country>>& chosen) {
        if (auto a = form.lock())
          a->didSelectCountriesNew.onNext(std::vector<std::shared_ptr<const countries::Country>>(chosen.begin(), chosen.end()));
      });
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  screen.present(navigation, true);
}

// Lists the bindings for the cells of the feature form. As in the platform form, the lambdas
// capture by reference and are meant for use within this call.
void bindFeatureFormCell(const std::shared_ptr<CreateFeatureAdapter>& me, ui::CollectionViewCell& cell,
                         const ui::AnyHashable& item) {
  configureBoundCell(
      cell, item, boundTo<EntityIdCCell>(me), boundTo<EntityNameCCell>(me),
      cellBinding<SegmentedControlCCell, TwoChoiceViewModel>(
          [&](SegmentedControlCCell& segments, const TwoChoiceViewModel& m) {
            segments.configure(m, ViewAlignment(ViewAlignment::centerHorizontally), delegateOf<MultiChoiceDelegate>(me));
          }),
      shown<FooterCCell>(), boundTo<CountryCRow, CountrySelectionViewModel, SingleCountrySelectionDelegate>(me),
      cellBinding<CreateNewCCell, CreateNewViewModel>([&](CreateNewCCell& add, const CreateNewViewModel& m) {
        add.configure(m);
        add.delegate = delegateOf<CreateNewEntityDelegate>(me);
      }),
      boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me));
}

}  // namespace

// Configures the form with the feature, or with none for a new one, then builds its hooks and adds
// the country picker routing.
std::shared_ptr<SettingsFormViewController> makeCreateFeatureScreen(rx::SchedulerPtr genericScheduler,
                                                                    std::shared_ptr<CreateFeatureAdapter> form,
                                                                    const std::optional<FeatureViewModel>& feature,
                                                                    FeatureCountryPickers countryPickers) {
  form->configure(feature, false);
  auto hooks = settingsFormHooks(
      form, "create_a_new_feature_title", "edit_feature", "common_feature",
      [](ui::CollectionView& view) {
        registerSettingsCell<EntityIdCCell>(view, "EntityIdCCell");
        registerSettingsCell<EntityNameCCell>(view, "EntityNameCCell");
        registerSettingsCell<SegmentedControlCCell>(view, "SegmentedControlCCell");
        registerSettingsCell<FooterCCell>(view, "FooterCCell");
        // This row is created directly, while the other cells of the form are loaded from a nib.
        view.registerCell("CountryCRow", [] { return new CountryCRow; });
        registerSettingsCell<CreateNewCCell>(view, "CreateNewCCell");
        registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
        registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
      },
      bindFeatureFormCell, featureFormLayout);
  std::weak_ptr<CreateFeatureAdapter> weak = form;
  addFormBindings(hooks, [weak, pickers = std::move(countryPickers)](SettingsFormViewController& screen,
                                                                     rx::DisposeBag& bag) {
    auto f = weak.lock();
    if (!f) return;
    auto weakScreen = std::weak_ptr<SettingsFormViewController>(
        std::static_pointer_cast<SettingsFormViewController>(screen.weak_from_this().lock()));
    // Stays an empty function when there is no provider, and the router receives it in that state,
    // so it has just the built-in opener to work with.
    CountryRequestRouter::Open module;
    if (pickers.moduleProvider)
      module = [weakScreen, weak, provider = pickers.moduleProvider](const CountrySelectionConfig& config) {
        if (auto s = weakScreen.lock()) presentModuleCountryPicker(*s, provider, weak, config);
      };
    // Both openers take the same config, so the form only asks for countries and the router
    // decides which picker answers.
    auto router = std::make_shared<CountryRequestRouter>(
        [weakScreen, weak, builtIn = pickers.builtIn](const CountrySelectionConfig& config) {
          if (auto s = weakScreen.lock()) presentCountryPicker(*s, builtIn, weak, config);
        },
        std::move(module));
    // The flag is followed only when there is also a provider, since without one there is no
    // second picker to switch to. Its values are moved to the main scheduler, where the requests
    // are handled too.
    if (pickers.useModulePicker && pickers.moduleProvider)
      router->followFlag(pickers.useModulePicker->observeOn(rx::MainScheduler::instance()), bag);
    f->didRequestToAddOrRemoveCountries.asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([router](const CountrySelectionConfig& config) { router->route(config); })
        .disposed(bag);
  });
  return std::make_shared<SettingsFormViewController>(std::move(genericScheduler), form, std::move(hooks));
}

namespace {

void bindFeatureCard(const std::shared_ptr<ManageFeaturesAdapter>& me, ui::CollectionViewCell& cell,
                     const ui::AnyHashable& item) {
  bindSettingsCard<FeatureCell, FeatureViewModel>(me, cell, item,
                                                  [&](FeatureCell& card, const FeatureViewModel& f, auto delegate) {
                                                    card.configure(f, me->cardState(f), std::move(delegate));
                                                  });
}

}  // namespace

// Builds the features list with cards 260 by 76. The pickers are copied into the editor function
// and again into each form, so opening one form doesn't use them up for the next.
std::shared_ptr<SettingsListViewController> makeManageFeaturesScreen(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageFeaturesAdapter> list,
    std::function<std::shared_ptr<CreateFeatureAdapter>()> makeForm, FeatureCountryPickers countryPickers) {
  auto hooks = settingsListHooks<ManageFeaturesAdapter, FeatureViewModel>(
      list, "title_features", "common_feature",
      [](ui::CollectionView& view) { registerSettingsCell<FeatureCell>(view, "FeatureCell"); }, bindFeatureCard,
      260, 76,
      [genericScheduler, makeForm, countryPickers](const std::optional<FeatureViewModel>& feature) {
        // Without a form factory the result is a null screen. The list adapter isn't needed here,
        // because a feature form is configured without the other records.
        if (!makeForm) return std::shared_ptr<SettingsFormViewController>();
        return makeCreateFeatureScreen(genericScheduler, makeForm(), feature, countryPickers);
      });
  return std::make_shared<SettingsListViewController>(std::move(genericScheduler), list, std::move(hooks));
}

}  // namespace tavrine
