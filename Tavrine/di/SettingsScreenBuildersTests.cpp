// The project actions' settings cards: each builds a new list screen over a new
// list adapter, and each editor the list opens gets a form adapter of its own.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/di/WizardStepWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/ui_kit/forms/DummyProvider.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/scope/NameEntityAdapter.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/wizard/adapters/ProjectLangsAdapter.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace settings_builders {

// After a save in the inspector the stored record's form takes the new one's place: a
// screen reader hears one focus, on a named field of the new form, and nothing on the way.
void expectOneFocusOnTheNewFormsField(const test::AccessibleEventLog& told, QWidget* form, const char* where) {
  QTest::qWait(1100);  // past a screen change's last try to place the focus
  const auto focus = told.focusEvents();
  std::string heard;
  for (const auto& f : focus) heard += " [" + std::to_string(int(f.role)) + " " + f.name.toStdString() + "]";
  ASSERT_EQ(focus.size(), 1u) << where << ":" << heard;
  EXPECT_EQ(focus[0].role, QAccessible::EditableText) << where << ":" << heard;
  EXPECT_FALSE(focus[0].name.trimmed().isEmpty()) << where;
  auto* field = qobject_cast<QWidget*>(focus[0].alive);
  EXPECT_TRUE(field && form && form->isAncestorOf(field) && field->hasFocus()) << where << ": told of a field not focused in the new form";
}

TEST(SettingsScreenBuilders, EverySettingsCardOpensANewListWhoseEditorsHaveTheirOwnForms) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("settings-builders");
  auto menu = factory->makeProjectActionViewController();
  for (FrequentAction action : {FrequentAction::managePlatforms, FrequentAction::manageFeatures,
                                FrequentAction::manageStatuses, FrequentAction::manageTags,
                                FrequentAction::manageTerms}) {
    SCOPED_TRACE(static_cast<int>(action));
    auto it = menu->factories.screens.find(action);
    ASSERT_NE(it, menu->factories.screens.end());
    auto one = std::dynamic_pointer_cast<SettingsListViewController>(it->second());
    auto two = std::dynamic_pointer_cast<SettingsListViewController>(it->second());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->manageEntityAdapter, two->manageEntityAdapter);
    ASSERT_TRUE(one->hooks.makeEditor);
    auto first = one->hooks.makeEditor(std::nullopt), second = one->hooks.makeEditor(std::nullopt);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->createEntityAdapter, second->createEntityAdapter);
    if (action == FrequentAction::manageTerms) {
      EXPECT_EQ(one->hooks.titleKey, "manage_terms_action");
    }
  }
}

// The human-translation service of the test: from English into French only.
struct EnglishToFrench : GengoTranslationFeasibility {
  TranslatablePairs translatablePairs() const override { return {}; }
  std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage& base) override {
    if (base.localeId != "en") return std::nullopt;
    return GengoLangAndGrade{"en", LanguageMappingGrade::perfectMatch};
  }
  std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string&, const KnownLanguage& target) override {
    if (target.localeId != "fr") return std::nullopt;
    return GengoLangAndGrade{"fr", LanguageMappingGrade::perfectMatch};
  }
  GengoMappingsResult languageMappings(const KnownLanguage&, const std::vector<KnownLanguage>&) override { return {}; }
};

// A wizard steps' wiring over inputs of the test's own: its language steps show
// the project of the settings given, an order's only the languages the service
// given can translate into, each step asking for a service of its own.
TEST(SettingsScreenBuilders, AWizardStepsWiringOverGivenInputsOffersTheLanguagesTheyAllow) {
  auto now = platform::rx::ImmediateScheduler::instance();
  auto scope = std::make_shared<test::SettingsScope>();
  auto project = scope->project.value();
  project.baseLanguage = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
  project.additionalLanguages = {LanguageProviderImpl::makeKnownLanguage("fr", SupportedBaseLanguage::French),
                                 LanguageProviderImpl::makeKnownLanguage("ja", SupportedBaseLanguage::Japanese)};
  scope->project.accept(project);
  WizardStepInputs in;
  in.genericScheduler = now;
  in.networkScheduler = now;
  in.listSettings = scope;
  in.listPermissions = std::make_shared<test::SettingsPermissions>();
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  int services = 0;
  in.makeTranslationFeasibility = [&services] {
    ++services;
    return std::make_shared<EnglishToFrench>();
  };
  int placeholders = 0;
  in.makeDummyProvider = test::counting<DummyProvider>(placeholders);
  WizardStepWiring wiring(std::move(in));

  auto ids = [](const std::vector<KnownLanguage>& languages) {
    std::vector<std::string> out;
    for (const auto& l : languages) out.push_back(l.localeId);
    return out;
  };
  auto order = wiring.makeProjectLangsAdapter();
  EXPECT_EQ(placeholders, 1);
  order->setWorkflow(ViewWorkflow::orderCreation);
  order->bind();
  EXPECT_EQ(ids(order->availableLangs), std::vector<std::string>{"fr"});
  EXPECT_EQ(ids(order->untranslatableLangs), std::vector<std::string>{"ja"});
  auto task = wiring.makeProjectLangsViewController()->projectLangsAdapter;
  task->setWorkflow(ViewWorkflow::taskCreation);
  task->bind();
  EXPECT_EQ(ids(task->availableLangs), (std::vector<std::string>{"fr", "ja"}));
  EXPECT_EQ(services, 2);
}

// The project's actions of an owner of Acme's project App, in the program's
// window at `size`, with what the tests below drive it by.
class SettingsScreensInTheWindow : public ::testing::Test {
 protected:
  void SetUp() override { platform::rx::bindMainSchedulerToQt(); }
  void openTheProjectsActions(const std::string& name, QSize size) {
    namespace docdb = platform::docdb;
    dir = test::makeTempDir(name);
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    factory = test::makeBuilderTestFactory(name + "-factory", [&](DIFactory::Options& o) {
      o.db = db = docdb::Database::open({dir / "cache", backend});
    });
    db->collection("organizations").document("o1").setData({{"name", "Acme"}, {"isDeleted", false}});
    db->collection("projects").document("p1").setData(
        {{"name", "App"}, {"organizationId", "o1"}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
    db->collection("membership")
        .document("m-ada")
        .setData({{"userId", "ada"}, {"orgId", "o1"}, {"projectId", ""}, {"role", std::string(toRaw(TavrineRole::owner))},
                  {"invitationStatus", static_cast<int>(InvitationStatus::accepted)}, {"isDeleted", false},
                  {"creationDate", docdb::Timestamp(5, 0)}, {"modifiedDate", docdb::Timestamp(5, 0)}});
    test::saveOwnerOfAcmeSignedIn(*factory->userSettingsProvider);
    actions = factory->makeProjectActionViewController();
    MainWindow::setRootFactory([actions = actions] {
      auto root = std::make_shared<MainViewController>();
      root->homeVCFactory = [actions] { return actions; };
      return root;
    });
    main = std::make_unique<MainWindow>();
    MainWindow::setRootFactory(nullptr);
    main->resize(size);
    main->makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  }
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    return done();
  }
  QWidget* showing(const std::string& text) const {
    for (auto* label : main->findChildren<QLabel*>())
      if (label->isVisible() && label->text().toStdString() == text) return label;
    return nullptr;
  }
  static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

  std::filesystem::path dir;
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::shared_ptr<platform::docdb::Database> db;
  std::shared_ptr<DIFactory> factory;
  std::shared_ptr<ProjectActionViewController> actions;
  std::unique_ptr<MainWindow> main;
};

// In the window: a status list opened from the project's actions. Its form
// opens in the inspector beside the list and Return saves there; Escape
// closes it, and the window's title and its toolbar's Go back are the list's
// again. A list left by its navigation bar's back button takes its form along.
TEST_F(SettingsScreensInTheWindow, TheFormOpensBesideTheListAndLeavesWithIt) {
  namespace ui = platform::ui;
  using platform::strings::localized;
  ASSERT_NO_FATAL_FAILURE(openTheProjectsActions("settings-window", QSize(1280, 800)));
  auto& model = main->mainViewController()->layout()->model();
  auto centre = [&] { return model.topViewController(panels::Panel::center()); };
  auto inspector = [&] { return model.topViewController(panels::Panel::inspector()); };
  auto inspectorShown = [&] { return model.isPanelVisible(panels::Panel::inspector()); };

  QWidget* card = nullptr;
  ASSERT_TRUE(eventually([&] { return (card = showing(localized("manage_statuses_action"))) != nullptr; }));
  click(card);
  SettingsListViewController* list = nullptr;
  ASSERT_TRUE(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(centre())) != nullptr; }));
  const QString listTitle = main->windowTitle();
  EXPECT_EQ(listTitle.toStdString(), list->title());
  const auto create = ui::IndexPath{static_cast<int>(ManageStatusSection::createNewStatus), 0};
  ASSERT_TRUE(eventually([&] { return list->addNewBarButton && list->addNewBarButton->isEnabled(); }))
      << "the owner may add statuses";
  CreateNewCCell* createCard = nullptr;
  ASSERT_TRUE(eventually([&] {
    return (createCard = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem(create))) != nullptr;
  }));
  click(createCard->createNewButtonContainer);
  std::shared_ptr<SettingsFormViewController> form;
  QLineEdit* name = nullptr;
  auto fieldOf = [&] {
    form = list->openEditor.lock();
    name = nullptr;
    if (!form || !form->view()->isVisible()) return false;
    for (auto* e : form->view()->findChildren<QLineEdit*>())
      if (e->isVisible() && e->isEnabled()) return (name = e) != nullptr;
    return false;
  };
  ASSERT_TRUE(eventually(fieldOf)) << "the form did not open";
  EXPECT_EQ(inspector(), form.get()) << "the form is not in the inspector";
  EXPECT_EQ(centre(), list) << "the list stays in the centre";
  EXPECT_TRUE(list->view()->isVisible());
  EXPECT_GT(form->view()->mapTo(main.get(), QPoint(0, 0)).x(), list->view()->mapTo(main.get(), QPoint(0, 0)).x());
  EXPECT_NE(main->windowTitle().toStdString(), listTitle.toStdString()) << "the form shows its own title";
  // The inspector slides in: the user clicks the field once it is on the screen.
  ASSERT_TRUE(eventually([&] { return fieldOf() && main->childAt(name->mapTo(main.get(), name->rect().center())) == name; }));
  click(name);
  ASSERT_EQ(QApplication::focusWidget(), name) << "the click did not put the keyboard in the field";
  QTest::keyClicks(name, "Translated");
  const auto saved = form;
  std::optional<test::AccessibleEventLog> toldOfTheSave(std::in_place);
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return showing("Translated") != nullptr; })) << "Return did not save the status";
  EXPECT_EQ(centre(), list);
  // The stored status's form is the owner's to edit, and the window says so.
  EXPECT_TRUE(eventually([&] { return main->windowTitle().toStdString() == localized("edit_status"); }))
      << main->windowTitle().toStdString();
  ASSERT_TRUE(eventually([&] { return fieldOf() && form != saved; }));
  expectOneFocusOnTheNewFormsField(*toldOfTheSave, form->view(), "Return saved the status");
  toldOfTheSave.reset();
  QTest::qWait(400);  // the inspector has settled
  test::saveScreenshot(*main, "statuses-beside-the-form.png");

  // The keyboard stays in the form after its save: an Escape typed right
  // after it closes the form; the inspector goes, the list keeps the window.
  ASSERT_TRUE(eventually(fieldOf));
  QWidget* keyboard = QApplication::focusWidget();
  ASSERT_TRUE(keyboard);
  EXPECT_TRUE(form->view()->isAncestorOf(keyboard))
      << "the keyboard went to " << keyboard->metaObject()->className() << " after the save";
  test::AccessibleEventLog told;
  QTest::keyClick(keyboard, Qt::Key_Escape);
  ASSERT_TRUE(eventually([&] { return !inspectorShown(); })) << "Escape left the form open";
  EXPECT_EQ(centre(), list);
  // The keyboard is back in the list, on what opened the form, and a screen reader hears where.
  ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() && list->view()->isAncestorOf(QApplication::focusWidget()); }))
      << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  ASSERT_TRUE(told.lastFocus());
  EXPECT_FALSE(told.lastFocus()->name.trimmed().isEmpty()) << int(told.lastFocus()->role);
  EXPECT_EQ(main->windowTitle().toStdString(), listTitle.toStdString()) << "the title follows the list again";
  QTest::qWait(400);
  test::saveScreenshot(*main, "statuses-after-the-form.png");

  // The toolbar's Go back is the list's: it leaves the list for the project's actions.
  QAction* back = nullptr;
  for (QAction* a : main->mainToolbar()->actions())
    if (a->objectName().toStdString() == identifier(MacToolbarItem::goBack)) back = a;
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->isEnabled());
  QWidget* button = main->mainToolbar()->widgetForAction(back);
  ASSERT_TRUE(button);
  click(button);
  ASSERT_TRUE(eventually([&] { return centre() == actions.get(); })) << "Go back did nothing";
  EXPECT_EQ(main->windowTitle().toStdString(), actions->title());

  // Again, with the form open: the navigation bar's back button leaves the list, and the form goes with it.
  ASSERT_TRUE(eventually([&] { return (card = showing(localized("manage_statuses_action"))) != nullptr; }));
  click(card);
  ASSERT_TRUE(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(centre())) != nullptr; }));
  ASSERT_TRUE(eventually([&] {
    return (createCard = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem(create))) != nullptr &&
           createCard->isVisible();
  }));
  click(createCard->createNewButtonContainer);
  ASSERT_TRUE(eventually(fieldOf)) << "the form did not open again";
  ASSERT_EQ(inspector(), form.get());
  // A save made while the user types in a field (the form's save action, not a
  // click that takes the keyboard): the stored record's form takes the new
  // one's place, and the keyboard goes on to the same field once its rows are there.
  ASSERT_TRUE(eventually([&] { return fieldOf() && main->childAt(name->mapTo(main.get(), name->rect().center())) == name; }));
  click(name);
  ASSERT_EQ(QApplication::focusWidget(), name);
  const QString typedInto = name->placeholderText();
  QTest::keyClicks(name, "Reviewed");
  const auto before = form;
  ASSERT_TRUE(eventually([&] { return form->createEntityAdapter->validFormRelay().value().isSavable(); }));
  std::optional<test::AccessibleEventLog> toldOfTheDone(std::in_place);
  QMetaObject::invokeMethod(form.get(), "didSelectDone");
  auto inTheSameField = [&] {
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return fieldOf() && form != before && field && form->view()->isAncestorOf(field) &&
           field->placeholderText() == typedInto;
  };
  EXPECT_TRUE(eventually(inTheSameField)) << "the keyboard did not reach the stored record's field";
  expectOneFocusOnTheNewFormsField(*toldOfTheDone, form->view(), "the form's save action");
  toldOfTheDone.reset();
  ASSERT_TRUE(eventually(fieldOf));
  QToolButton* barBack = list->navigationController()->navigationBar()->backButton();
  ASSERT_TRUE(barBack && barBack->isVisible());
  click(barBack);
  ASSERT_TRUE(eventually([&] { return centre() == actions.get(); })) << "the bar's back button did not leave the list";
  EXPECT_TRUE(eventually([&] { return !inspectorShown(); })) << "the form stayed beside the project's actions";
  EXPECT_FALSE(form->view()->isVisible());
  EXPECT_EQ(main->windowTitle().toStdString(), actions->title());
  main.reset();
}

// At the smallest window: a milestone saved from its form beside the list
// leaves the list its column; neither it nor the form is squeezed.
TEST_F(SettingsScreensInTheWindow, SavingAMilestoneKeepsTheListsColumn) {
  namespace ui = platform::ui;
  using platform::strings::localized;
  ASSERT_NO_FATAL_FAILURE(openTheProjectsActions("milestones-window", QSize(800, 600)));
  auto& model = main->mainViewController()->layout()->model();
  auto centre = [&] { return model.topViewController(panels::Panel::center()); };

  QWidget* card = nullptr;
  ASSERT_TRUE(eventually([&] { return (card = showing(localized("title_milestones"))) != nullptr; }));
  click(card);
  SettingsListViewController* list = nullptr;
  ASSERT_TRUE(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(centre())) != nullptr; }));
  const auto create = ui::IndexPath{static_cast<int>(ManageMilestonesSection::createNewMilestone), 0};
  CreateNewCCell* createCard = nullptr;
  ASSERT_TRUE(eventually([&] {
    return list->addNewBarButton && list->addNewBarButton->isEnabled() &&
           (createCard = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem(create))) != nullptr &&
           createCard->isVisible();
  }));
  click(createCard->createNewButtonContainer);
  QLineEdit* name = nullptr;
  ASSERT_TRUE(eventually([&] {
    auto form = list->openEditor.lock();
    name = nullptr;
    if (!form || !form->view()->isVisible()) return false;
    for (auto* e : form->view()->findChildren<QLineEdit*>())
      if (e->isVisible() && e->isEnabled() && e->placeholderText().toStdString() == localized("milestone_name_placeholder"))
        name = e;
    return name && main->childAt(name->mapTo(main.get(), name->rect().center())) == name;
  })) << "the form did not open";
  QTest::qWait(400);  // the inspector has settled
  const int besideTheForm = list->view()->width();
  EXPECT_GE(besideTheForm, 180) << "the list's column beside the form";
  click(name);
  QTest::keyClicks(name, "First light");
  const auto before = list->openEditor.lock();
  std::optional<test::AccessibleEventLog> toldOfTheSave(std::in_place);
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return showing("First light") != nullptr; })) << "Return did not save the milestone";
  ASSERT_TRUE(eventually([&] {
    auto form = list->openEditor.lock();
    return form && form != before && form->view()->isVisible() && QApplication::focusWidget() &&
           form->view()->isAncestorOf(QApplication::focusWidget());
  })) << "the stored milestone's form did not take the keyboard";
  expectOneFocusOnTheNewFormsField(*toldOfTheSave, list->openEditor.lock()->view(), "Return saved the milestone");
  toldOfTheSave.reset();
  QTest::qWait(500);
  EXPECT_GE(list->view()->width(), besideTheForm - 2) << "the list's column shrank after the save";
  if (auto form = list->openEditor.lock(); form && form->view()->isVisible()) {
    EXPECT_LE(form->view()->mapTo(main.get(), QPoint(form->view()->width(), 0)).x(), main->width())
        << "the form runs off the window";
  }
  test::saveScreenshot(*main, "milestones-after-a-save.png");
  main.reset();
}

}  // namespace settings_builders
}  // namespace tavrine
