/*
 * Runs the form for creating or editing a project: a sectioned collection view on screen, with an
 * adapter holding the form's values and logic. Both sides share one diffable data source, and the
 * cells report input straight to the adapter as their delegate. What needs a screen comes back as
 * adapter streams, which configureBindings turns into alerts, pickers, title changes and closing.
 * Answers from those dialogs return to the adapter through weak pointers, so an open dialog does
 * not keep the form alive. After a new project is saved, the members screen is pushed and the
 * finished forms are taken off the navigation stack.
 */
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"

#include <utility>

#include "Tavrine/pickers/CountryPickerRouting.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <iterator>

#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/modules/project/screens/ProjectFormCells.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/PMAlertController.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/forms/FocusRow.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;
using Section = CreateProjectSection;

namespace {

// Gives the list a maker instead of a finished cell, so a cell is loaded from its nib only when
// the maker is called.
template <typename Cell>
void registerCell(ui::CollectionView& view, const char* id) {
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

// One item per row. The gap between sections comes solely from the top inset, since the bottom
// inset is 0; a section passed top 0 therefore sits directly under the one before it.
ui::SectionLayout fullWidth(int height, bool estimated, int top) {
  auto l = ui::SectionLayout::list(height, estimated);
  l.contentInsets = {top, 15, 0, 15};
  return l;
}

// Fixed-size tiles, used for the short entries such as languages and countries, with the same side
// insets as fullWidth so that the edges line up.
ui::SectionLayout flowing(int width, int height, int top, int spacing) {
  auto l = ui::SectionLayout::tiles(width, height, spacing);
  l.contentInsets = {top, 15, 0, 15};
  return l;
}

// Fills one cell by matching its type and the item's model type against the pairs listed here. A
// new kind of row needs a pair here as well as a registration in configureCollectionView. The
// adapter is passed as the delegate throughout, so user input reaches it without going through the
// view controller.
void bindCreateProjectCell(const std::shared_ptr<CreateProjectAdapter>& me, platform::ui::CollectionViewCell& cell,
                           const platform::ui::AnyHashable& item) {
  // Built afresh for each bind, so language and country cells take the adapter's interaction
  // status as it is at that moment. The lambdas below hold this state and the adapter by
  // reference, which is good only while this call runs.
  const UiState linked{false, ViewWorkflow::createLinkedEntity, me->userInteractionStatusForEntity(), std::nullopt,
                       true};
  configureBoundCell(
      cell, item, boundTo<HeaderCCell>(me), boundTo<EntityNameCCell>(me), boundTo<DropdownCCell>(me),
      boundTo<EntityIconCCell2>(me), boundTo<DragAndDropCell>(me), boundTo<EditableTextAreaCell>(me),
      cellBinding<LanguageCCell, KnownLanguage>([&](LanguageCCell& language, const KnownLanguage& m) {
        language.configure(m, linked, delegateOf<EntityInteractionDelegate2>(me));
      }),
      cellBinding<CountryCCell, TavrineCountry>([&](CountryCCell& country, const TavrineCountry& m) {
        country.configure(m, linked, delegateOf<EntityInteractionDelegate2>(me));
      }),
      boundTo<MiniAddAnotherCell, AddAnotherViewModel, AddAnotherDelegate>(me),
      boundTo<MiniAddAnotherCell, CreateNewViewModel, AddAnotherDelegate>(me), boundTo<EntityDeleteCCell>(me),
      boundTo<EntitySaveCCell>(me),
      cellBinding<SeparatorCCell>(
          [](SeparatorCCell& separator) { separator.setSeparatorAlignment(SeparatorAlignment::none); }),
      cellBinding<SegmentedControlCCell, SegmentedChoiceViewModel>(
          [&](SegmentedControlCCell& segments, const SegmentedChoiceViewModel& m) {
            segments.configure(m, ViewAlignment(1), delegateOf<MultiChoiceDelegate>(me));
          }),
      boundTo<RequiredAttributesCell, CustomAttributesViewModel, RequiredAttributesDelegate>(me),
      boundTo<FooterCCell>(me));
}

}  // namespace

CreateProjectViewController::CreateProjectViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<CreateProjectAdapter> adapter,
                                                         std::function<void(const ProjectViewModel&)> saveSelected,
                                                         LanguagePickerFactory languages, CountryPickerFactory countries,
                                                         MembersFactory members)
    : GenericCreateCollectionVC(std::move(genericScheduler)),
      createProjectAdapter(std::move(adapter)),
      saveSelectedProject(std::move(saveSelected)),
      langSelectionVCFactory(std::move(languages)),
      countrySelectionVCFactory(std::move(countries)),
      manageMembersVCFactory(std::move(members)) {
  // Hands the base class the same adapter under its own, more general member. It must be read from
  // the member, because the constructor parameter has already been moved from.
  createEntityAdapter = createProjectAdapter;
}

// Switches the adapter from creating to updating the given project. The controller's own workflow
// is left as it is, and the buttons in setupViews and configureToolbarItems depend on that value,
// not on the transaction mode.
void CreateProjectViewController::setProjectToEdit(const ProjectViewModel& project) {
  createProjectAdapter->setRegisteredEntity(project);
  createProjectAdapter->setTransactionMode(TransactionMode::update);
}

// The desktop sizes; the name, description and base language share a row when
// at least two columns of 246 fit.
ui::SectionLayout CreateProjectViewController::sectionLayout(Section section, int width) {
  // Heights marked true are estimates for rows whose content decides the final height; those
  // marked false are fixed.
  switch (section) {
    case Section::basicsTitle: return fullWidth(35, false, 0);
    case Section::nameDescriptionAndBaseLanguage: {
      // Takes 30 off for the two side insets, then charges each column its 15 gap. A width of 600
      // gives 570 / 261 = 2 columns; 551 gives 521 / 261 = 1, so two columns start at a width of
      // 552. Very small widths give zero or less and also end in the stacked layout.
      const int columns = (width - 30) / (246 + 15);
      if (columns < 2) {
        // Too narrow for a shared row: the fields stack, with line spacing equal to the gap they
        // would have side by side.
        auto l = fullWidth(35, false, 15);
        l.lineSpacing = 15;
        return l;
      }
      auto l = ui::SectionLayout::columns(columns, 35, 15);
      l.contentInsets = {15, 15, 0, 15};
      return l;
    }
    case Section::projectIcon: return fullWidth(31, false, 30);
    case Section::dragAndDropArea: return fullWidth(116, false, 15);
    case Section::separator1: return fullWidth(30, false, 15);
    case Section::fileType: return fullWidth(46, true, 15);
    case Section::fileTypeDescription: return fullWidth(39, true, 15);
    case Section::projectBriefTitle: return fullWidth(35, false, 15);
    case Section::projectBrief: return fullWidth(60, true, 15);
    case Section::languagesTitle: return fullWidth(35, false, 30);
    case Section::languages: return flowing(180, 39, 15, 10);
    case Section::countriesTitle: return fullWidth(35, false, 30);
    case Section::countries: return flowing(200, 42, 15, 10);
    case Section::requiredAttributesTitle: return fullWidth(88, false, 0);
    case Section::requiredAttributes: return fullWidth(35, false, 0);
    case Section::requiredAttributeAddAnother: return flowing(200, 39, 0, 0);
    case Section::requiredAttributesFootNote: return fullWidth(39, true, 15);
    case Section::saveProject: return fullWidth(74, true, 30);
    case Section::deleteProject: return fullWidth(116, true, 30);
  }
  // Reached when the number cast to Section matches no enumerator; the caller casts a plain
  // section index, so the function still has to return a usable layout.
  return fullWidth(35, false, 0);
}

// The workflow is read here to choose between Next and Save, so it has to be set before the views
// are set up; changing it afterwards does not alter a button already added.
void CreateProjectViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  showsItsTitleInMacToolbar = true;
  configureCollectionView();
  setTitle(" ");
  addCloseButton(true, true, true);
  addPrimaryActionButton(false,
                         workflow == ViewWorkflow::initialProjectCreation ? PrimaryActionType::next
                                                                          : PrimaryActionType::save,
                         false, false);
  if (runningInMac) addDeleteButton(true, true, localized("common_delete"));
}

// Prepares the list in dependency order: cell makers first, then the providers that need them, and
// the data source last, so that nothing can ask for a cell before it can be made.
void CreateProjectViewController::configureCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  registerCell<HeaderCCell>(*list, "HeaderCCell");
  registerCell<PaddedHeaderCCell>(*list, "PaddedHeaderCCell");
  registerCell<EntityNameCCell>(*list, "EntityNameCCell");
  registerCell<DropdownCCell>(*list, "DropdownCCell");
  registerCell<EntityIconCCell2>(*list, "EntityIconCCell2");
  registerCell<DragAndDropCell>(*list, "DragAndDropCell");
  registerCell<SeparatorCCell>(*list, "SeparatorCCell");
  registerCell<SegmentedControlCCell>(*list, "SegmentedControlCCell");
  registerCell<FooterCCell>(*list, "FooterCCell");
  registerCell<EditableTextAreaCell>(*list, "EditableTextAreaCell");
  registerCell<LanguageCCell>(*list, "LanguageCCell");
  registerCell<CountryCCell>(*list, "CountryCCell");
  registerCell<MiniAddAnotherCell>(*list, "MiniAddAnotherCell");
  registerCell<RequiredAttributesCell>(*list, "RequiredAttributesCell");
  registerCell<EntitySaveCCell>(*list, "EntitySaveCCell");
  registerCell<EntityDeleteCCell>(*list, "EntityDeleteCCell");
  // The provider gets only a weak pointer, so the list does not keep the adapter alive.
  list->setCellProvider(
      makeCellProvider(std::weak_ptr<CreateProjectAdapter>(createProjectAdapter), bindCreateProjectCell));
  // The layout provider is stored in the list itself and may be called late, so it holds a pointer
  // that turns null when the list is destroyed. The fallback width of 600 gives the two-column
  // layout.
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    // The section index is read directly as the enum value, so each section must stand in the data
    // source at the position its enumerator has. Reordering the enum or the sections alone would
    // give rows the wrong layout.
    return sectionLayout(static_cast<Section>(section), guard ? guard->viewport()->width() : 600);
  });
  // Rows are never selected as a whole; input goes through the controls inside the cells.
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  // The list and the adapter hold the same source: the adapter puts rows in, the list draws them.
  // viewWillDismiss clears the adapter's side.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  createProjectAdapter->setDataSource(source);
}

void CreateProjectViewController::viewWillAppear(bool animated) {
  GenericCreateCollectionVC::viewWillAppear(animated);
  configureToolbarItems();
}

// Runs on each appearance and again when a connected screen is dismissed, because other screens
// may have put their own items in the shared toolbar. Clearing it first keeps repeated calls from
// adding the same buttons twice.
void CreateProjectViewController::configureToolbarItems() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  auto* toolbar = sceneToolbarController();
  // Without a scene toolbar there is nothing to fill, but the navigation bars above have been
  // hidden by then.
  if (!toolbar) return;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, 0, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  if (workflow == ViewWorkflow::createEntity) toolbar->insertItem(MacToolbarItem::save, std::nullopt, *this);
}

// Connects the adapter's streams to this screen. The controller must already be owned by a shared
// pointer, since the handlers reach it through weakSelf; the observers and the country provider
// must be set beforehand, as they are looked at once, here.
void CreateProjectViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  auto weak = std::weak_ptr<CreateProjectViewController>(
      std::static_pointer_cast<CreateProjectViewController>(weakSelf().lock()));
  // A shorthand for this function only. The handlers do not capture it; they go through the
  // controller or a weak pointer, because they run after this reference is gone.
  auto& adapter = *createProjectAdapter;
  // Each binding runs on the GUI thread with the screen still there.
  auto on = bindOnMain(weak, disposeBag);

  // The loading message is hidden for either kind of result. Only a result holding a project goes
  // on, and the caller hears of the project before the members screen is opened.
  on(didFinishSavingNewlyCreatedProjectToDbSubject, [](CreateProjectViewController& self, const ProjectSaveResult& r) {
    self.showLoadingMessage(LoadingMessage::hide);
    if (const auto* project = std::get_if<ProjectViewModel>(&r)) {
      if (self.saveSelectedProject) self.saveSelectedProject(*project);
      self.showProjectMembers();
    }
  });
  on(adapter.infoAlert, [](CreateProjectViewController& self, const InfoAlert& a) { showInfoAlert(self, a); });
  on(adapter.learnMoreAlert, [](CreateProjectViewController& self, const InfoAlert& a) {
    showLearnMoreAlert(self, a.title, a.message, a.externalLink.value_or(""));
  });
  on(adapter.errorAlert, [](CreateProjectViewController& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  on(adapter.loadingIndicator, [](CreateProjectViewController& self, LoadingMessage m) { self.showLoadingMessage(m); });
  // The value sent is ignored; the signal itself is the request. The picker's callback returns
  // without touching the form if the adapter is gone or no path came back, and otherwise passes on
  // the first path only.
  on(adapter.showDocumentPicker, [](CreateProjectViewController& self, bool) {
    ui::FilePickerRequest request;
    request.allowedExtensions = {"pdf", "png", "jpg", "jpeg", "gif", "heic", "tiff", "bmp", "webp"};
    std::weak_ptr<CreateProjectAdapter> form = self.createProjectAdapter;
    ui::FilePicker::present(self.view(), request, [form](const std::vector<std::string>& paths) {
      auto adapter = form.lock();
      if (!adapter || paths.empty()) return;
      adapter->didPickDocuments({std::filesystem::path(paths.front())});
    });
  });
  on(adapter.didRequestToAddAnotherLanguage,
     [](CreateProjectViewController& self, LanguageSelectionPurpose p) { self.presentLanguageSelection(p); });
  on(adapter.didRequestToAddCountry,
     [](CreateProjectViewController& self, const CountrySelectionConfig& c) { self.routeCountrySelection(c); });
  {
    std::weak_ptr<CreateProjectViewController> screen =
        std::static_pointer_cast<CreateProjectViewController>(weakSelf().lock());
    // Stays empty without a module provider, which leaves the router with just the ordinary picker
    // to open.
    CountryRequestRouter::Open module;
    if (moduleCountryProvider)
      module = [screen](const CountrySelectionConfig& c) {
        if (auto self = screen.lock()) self->presentModuleCountrySelection(c);
      };
    countryRouter_ = std::make_shared<CountryRequestRouter>(
        [screen](const CountrySelectionConfig& c) {
          if (auto self = screen.lock()) self->presentCountrySelection(c);
        },
        std::move(module));
    // The router follows the flag only when there is also a provider to serve the module picker.
    // Flag changes are moved to the main thread, where the pickers are presented.
    if (useModuleCountryPicker && moduleCountryProvider)
      countryRouter_->followFlag(useModuleCountryPicker->observeOn(rx::MainScheduler::instance()), disposeBag);
  }
  // The purpose decides which question is asked: replacing the base language needs a typed answer,
  // while removing a project language needs only a confirmation. Other purposes do nothing here.
  on(adapter.askToRemoveLanguage, [](CreateProjectViewController& self,
                                      const std::tuple<KnownLanguage, LanguageSelectionPurpose>& request) {
    const auto& [language, purpose] = request;
    if (purpose == LanguageSelectionPurpose::baseLanguage) self.confirmBaseLanguageChange(language);
    if (purpose == LanguageSelectionPurpose::projectLanguages) self.confirmLanguageRemoval(language);
  });
  // The row goes only after the user confirms. The country is copied into the handler, because the
  // reference received here does not last until the alert is answered.
  on(adapter.askToRemoveCountry, [](CreateProjectViewController& self, const TavrineCountry& country) {
    std::weak_ptr<CreateProjectAdapter> form = self.createProjectAdapter;
    showDeleteConfirmation(self, localizedFormat("confirm_remove_country", {country.localizedName}),
                           [form, country](const ui::AlertAction&) {
                             if (auto a = form.lock()) a->removeCountry(country);
                           },
                           {}, true);
  });
  on(adapter.askToRemoveRequiredAttribute,
     [](CreateProjectViewController& self, const CustomAttributesViewModel& attribute) {
       std::weak_ptr<CreateProjectAdapter> form = self.createProjectAdapter;
       showDeleteConfirmation(self, localized("confirm_remove_required_attribute"),
                              [form, attribute](const ui::AlertAction&) {
                                if (auto a = form.lock()) a->removeRequiredAttribute(attribute);
                              },
                              {}, true);
     });
  // The new attribute's field takes the focus as its row comes, in place of the add card
  // rebuilt as "Add another": one focus, on the field.
  on(adapter.requiredAttributeComingRelay, [](CreateProjectViewController& self, const std::string& id) {
    if (!self.mainCollectionView) return;
    // The id is copied into the predicate, since the row does not exist yet and the check has to
    // outlive this handler.
    self.mainCollectionView->focusFieldOfComingItem([id](const ui::AnyHashable& item) {
      const auto* attribute = item.as<CustomAttributesViewModel>();
      return attribute && attribute->id == id;
    });
  });
  on(adapter.focusRequiredAttributeRelay, [](CreateProjectViewController& self, const std::string& id) {
    if (!self.mainCollectionView) return;
    // Searches an existing row of this one section. The id is captured by reference here, unlike
    // above, so the predicate may be used only during this call.
    focusFirstFieldOfRow(*self.mainCollectionView, static_cast<int>(CreateProjectSection::requiredAttributes),
                         [&id](const ui::AnyHashable& item) {
                           const auto* attribute = item.as<CustomAttributesViewModel>();
                           return attribute && attribute->id == id;
                         });
  });
  // Reloading makes the list lay out its sections again; the value sent carries no meaning.
  on(adapter.requestNewLayout, [](CreateProjectViewController& self, bool) {
    if (self.mainCollectionView) self.mainCollectionView->reloadData();
  });
  // The title is kept in two places, the controller and the separate Mac title label, which may
  // not exist.
  on(adapter.navBarTitleRelay, [](CreateProjectViewController& self, const std::string& title) {
    self.setTitle(title);
    if (self.macTitleView) self.macTitleView->setText(QString::fromStdString(title));
  });
  on(adapter.didIndicateToDeleteEntityRelay,
     [](CreateProjectViewController& self, const EntityPayload& payload) { self.confirmDeletion(payload); });
  // The observer is copied at binding time, so one assigned later is not heard by this
  // subscription. It subscribes directly instead of through the helper, so it runs on the thread
  // that emits and does not need the screen to be alive.
  if (entityModificationObserver) {
    auto observer = entityModificationObserver;
    adapter.entityModificationRelay.asObservable()
        .subscribe([observer](const EntityPayload& payload) { observer(payload); })
        .disposed(disposeBag);
  }
  if (projectNameChangedObserver) {
    auto observer = projectNameChangedObserver;
    adapter.didChangeProjectNameRelay.asObservable()
        .subscribe([observer](const std::string& name) { observer(name); })
        .disposed(disposeBag);
  }
  on(adapter.didRequestToDismissViewRelay,
     [](CreateProjectViewController& self, rx::Unit) { self.closeView(&self); });
  // The dismissed screen used the same toolbar, so this form puts its own items back.
  on(connectedViewDismissedSubject, [](CreateProjectViewController& self, const ScreenRef&) {
    self.configureToolbarItems();
  });
  // Comes last so that whatever the adapter emits while binding its form already finds the
  // subscriptions above.
  adapter.bindForm();
}

// Asks first, then closes the form and passes the payload to the observer; no deletion is done
// here. Without an observer, confirming only closes the screen.
void CreateProjectViewController::confirmDeletion(const EntityPayload& payload) {
  auto weak = std::weak_ptr<CreateProjectViewController>(
      std::static_pointer_cast<CreateProjectViewController>(weakSelf().lock()));
  showDeleteConfirmation(*this, localizedFormat("confirm_delete_entity_description", {localized("common_project")}),
                         [weak, payload](const ui::AlertAction&) {
                           auto self = weak.lock();
                           if (!self) return;
                           // Copied before closing, so the call below does not depend on what
                           // closing does to the controller's members.
                           auto observer = self->entityModificationObserver;
                           self->closeView(self.get());
                           if (observer) observer(payload);
                         });
}

// Opens the language picker for either the base language or the project languages. The result does
// not come back from this call but later, through the adapter's newlyAddedLanguages, and the
// adapter uses the payload as it sees fit.
void CreateProjectViewController::presentLanguageSelection(LanguageSelectionPurpose purpose) {
  if (!langSelectionVCFactory) return;
  auto picker = langSelectionVCFactory(purpose);
  if (!picker) return;
  std::weak_ptr<CreateProjectAdapter> form = createProjectAdapter;
  picker->languageSelectionObserver = [form](const LangSelectionPayload& payload) {
    if (auto a = form.lock()) a->newlyAddedLanguages.onNext(payload);
  };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // Collects what the form already uses, with the base language counted in for both purposes.
  // Being a set, it drops repeats: base English with project languages English and French gives
  // two entries. An unknown base language is left out, so it is not passed on as a choice.
  std::unordered_set<KnownLanguage> chosen;
  const auto base = createProjectAdapter->formBaseLanguage();
  if (!base.isUnknown()) chosen.insert(base);
  for (const auto& l : createProjectAdapter->formProjectLanguages()) chosen.insert(l);
  picker->languageSelectionAdapter->setInitialSelection(purpose, chosen, false, std::nullopt);
  picker->languageSelectionPurpose = purpose;
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(navigation, true);
}

// Opens the ordinary country picker, which the router calls with the request's configuration. The
// earlier choice is taken from that configuration and not read from the form, and the picker's
// answer goes to the adapter's replaceCountriesSubject.
void CreateProjectViewController::presentCountrySelection(const CountrySelectionConfig& config) {
  if (!countrySelectionVCFactory) return;
  auto picker = countrySelectionVCFactory(config);
  if (!picker) return;
  std::weak_ptr<CreateProjectAdapter> form = createProjectAdapter;
  picker->countrySelectionObserver = [form](const std::vector<TavrineCountry>& countries) {
    if (auto a = form.lock()) a->replaceCountriesSubject.onNext(countries);
  };
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // Turning the list into a set drops repeats and the order of the earlier choice.
  picker->countrySelectionAdapter->formSelectedCountries =
      std::unordered_set<TavrineCountry>(config.previouslySelectedCountries.begin(), config.previouslySelectedCountries.end());
  picker->countrySelectionAdapter->countrySelectionConfig = config;
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(navigation, true);
}

// The router decides between the two pickers. It is created in configureBindings, so a request
// before that is ignored.
void CreateProjectViewController::routeCountrySelection(const CountrySelectionConfig& config) {
  if (countryRouter_) countryRouter_->route(config);
}

// The other target of the router: a picker built on the module's country provider. Its answer
// reaches the adapter through didPickCountries, because it carries the module's country objects
// instead of the form's own type.
void CreateProjectViewController::presentModuleCountrySelection(const CountrySelectionConfig& config) {
  std::weak_ptr<CreateProjectAdapter> form = createProjectAdapter;
  auto picker = makeModuleCountryPicker(
      config, moduleCountryProvider, CountryPickerOpener::projectForm,
      [form](const std::vector<std::shared_ptr<countries::Country>>& chosen) {
        auto a = form.lock();
        if (!a) return;
        // A vector of pointers to mutable countries does not convert to one of pointers to const,
        // so a new vector is built element by element. The countries themselves are shared, not
        // copied.
        a->didPickCountries(std::vector<std::shared_ptr<const countries::Country>>(chosen.begin(), chosen.end()));
      });
  auto navigation = std::make_shared<ui::NavigationController>(picker);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(navigation, true);
}

// Continues a new project with its members and then removes the forms below that screen. It
// returns without navigating if there is no factory, no screen or no navigation controller.
void CreateProjectViewController::showProjectMembers() {
  if (!manageMembersVCFactory) return;
  auto members = manageMembersVCFactory();
  if (!members) return;
  // The workflow is set before it is applied to the adapters, since that call takes no argument
  // and can only work from what the screen holds.
  members->workflow = ViewWorkflow::initialProjectCreation;
  members->applyWorkflowToAdapters();
  members->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  auto weak = std::weak_ptr<CreateProjectViewController>(
      std::static_pointer_cast<CreateProjectViewController>(weakSelf().lock()));
  members->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  auto* nav = navigationController();
  if (!nav) return;
  nav->pushViewController(members, true);
  // The new project's forms are done with: Go back from its members leads home,
  // not into a form again. Taken off once the push has finished.
  QPointer<ui::NavigationController> guard(nav);
  // A zero delay runs this from the event loop after the current call has returned. The view
  // serves as the timer's context, so the callback is dropped if that view is destroyed first.
  QTimer::singleShot(0, nav->view(), [guard] {
    if (!guard) return;
    auto stack = guard->viewControllers();
    const auto form = [](const std::shared_ptr<ui::ViewController>& s) {
      return dynamic_cast<CreateProjectViewController*>(s.get()) != nullptr;
    };
    // Leaves the stack alone if it has fewer than two screens, if a form is on top, meaning the
    // members screen is not showing, or if no form is in it. Home, form, members becomes home,
    // members; home, form stays as it is.
    if (stack.size() < 2 || form(stack.back()) || std::none_of(stack.begin(), stack.end(), form)) return;
    std::vector<std::shared_ptr<ui::ViewController>> done;
    // Copied out before remove_if, which leaves moved-from pointers at the end of the range. The
    // copies also keep the forms alive until they have been told to end, and since each passed the
    // dynamic cast, the later static cast is valid.
    std::copy_if(stack.begin(), stack.end(), std::back_inserter(done), form);
    stack.erase(std::remove_if(stack.begin(), stack.end(), form), stack.end());
    guard->setViewControllers(std::move(stack), false);
    // Each ends as a closed form does: its adapter lets go of its streams.
    for (const auto& screen : done) static_cast<CreateProjectViewController&>(*screen).viewWillDismiss();
  });
}

// Asks before a project language is taken out. The language is copied into the action, which does
// its work only if the adapter still exists; cancelling changes nothing.
void CreateProjectViewController::confirmLanguageRemoval(const KnownLanguage& language) {
  auto alert = std::make_shared<PMAlertController>(
      localized("title_warning"), localizedFormat("about_to_delete_project_language", {language.localizedName}),
      kitImage("icon_warning", 48));
  std::weak_ptr<CreateProjectAdapter> form = createProjectAdapter;
  auto* remove = new PMAlertAction(localized("common_delete"), PMAlertActionStyle::standard, [form, language] {
    if (auto a = form.lock()) a->removeLanguage(language);
  });
  // The alert closes once the form has let the row go: the keyboard comes back on the row
  // that now stands nearest, told once.
  remove->rebuildsTheOpenersRow = true;
  alert->addAction(remove);
  alert->addAction(new PMAlertAction(localized("common_cancel"), PMAlertActionStyle::destructive));
  present(alert, true);
}

// Asks the user to type the project's name before the base language is replaced. Nothing is
// compared here: for a project named Atlas and the typed text Atl, the adapter receives the
// language, Atlas and Atl, and handles them from there.
void CreateProjectViewController::confirmBaseLanguageChange(const KnownLanguage& language) {
  std::string name = createProjectAdapter->formProjectName();
  // A project without a name still needs something to type, so this word stands in, both as the
  // placeholder and as the name given to the adapter.
  if (name.empty()) name = "tavrine";
  auto alert = std::make_shared<PMAlertController>(
      localized("title_warning"), localizedFormat("about_to_change_base_language", {language.localizedName, name}),
      kitImage("icon_warning", 48));
  auto* field = new QLineEdit;
  alert->addTextField(field, [name](QLineEdit& f) {
    f.setPlaceholderText(QString::fromStdString(name));
    f.setClearButtonEnabled(true);
  });
  // The field is handed to the alert, so the action watches it through a pointer that turns null
  // if the field is destroyed; then the confirmation does nothing.
  QPointer<QLineEdit> typed(field);
  std::weak_ptr<CreateProjectAdapter> form = createProjectAdapter;
  alert->addAction(new PMAlertAction(localized("common_cancel"), PMAlertActionStyle::destructive));
  alert->addAction(new PMAlertAction(localized("common_replace"), PMAlertActionStyle::standard, [form, language, name, typed] {
    auto a = form.lock();
    if (a && typed) a->confirmBaseLanguageChange(language, name, typed->text().toStdString());
  }));
  present(alert, true);
}

void CreateProjectViewController::didSelectDone() { createProjectAdapter->submitProject(); }

// Before the view is loaded the answer is no, and the adapter is not asked.
bool CreateProjectViewController::holdsUnsavedWork() {
  return isViewLoaded() && createProjectAdapter->holdsChanges();
}

// Closes at once when nothing has changed. Otherwise the alert offers to save, through the same
// path as the Done button, or to leave and lose the changes.
void CreateProjectViewController::confirmLeavingWithoutSaving() {
  if (!holdsUnsavedWork()) {
    closeView(this);
    return;
  }
  auto weak = std::weak_ptr<CreateProjectViewController>(
      std::static_pointer_cast<CreateProjectViewController>(weakSelf().lock()));
  // Save does what the form's own Save does; a form that cannot be saved yet offers none.
  AlertHandler save = [weak](const ui::AlertAction&) {
    if (auto self = weak.lock()) self->didSelectDone();
  };
  // The form's state is read once, as the alert opens; an empty handler stands for having no Save.
  if (!createProjectAdapter->validFormRelay().value().isSavable()) save = nullptr;
  showLeavingWithoutSavingAlert(*this, std::move(save), [weak](const ui::AlertAction&) {
    if (auto self = weak.lock()) self->closeView(self.get());
  });
}

// Separates the adapter from the list and ends its subscriptions by replacing their bag.
// showProjectMembers also calls this directly for forms it takes off the stack. Afterwards the
// adapter feeds no list until it is given a data source and bound again.
void CreateProjectViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  createProjectAdapter->setDataSource(nullptr);
  createProjectAdapter->setTableDataSource(nullptr);
  createProjectAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
