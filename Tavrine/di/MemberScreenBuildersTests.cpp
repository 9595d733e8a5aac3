// The member screens the factory builds, driven in a window as a user does:
// the project's members, a member added from the organisation, invitations by
// e-mail and by phone with a searched dialing code (their messages kept in the
// outbox folder), a changed role, a refused change and a removal.

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/backend/embedded/EmbeddedAccessRules.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/members/screens/MemberCells.h"
#include "Tavrine/modules/members/screens/OrgMembersViewController.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/pickers/InviteEntryViews.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

#include <atomic>

namespace tavrine {
namespace member_screens {

namespace docdb = platform::docdb;
namespace ui = platform::ui;
using platform::strings::localized;
using S = CreateMemberSection;

// The whole road runs on the factory's queues; a loaded machine gets time.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 3000 && !done(); ++i) QTest::qWait(10);
  return done();
}

// Pictures once the pushes and fades have ended.
void settledScreenshot(QWidget& window, const char* name) {
  QTest::qWait(600);
  test::saveScreenshot(window, name);
}

void click(QWidget* widget) {
  ASSERT_TRUE(widget);
  // A sheet whose choice the form takes stays up until the form has taken it, and its window
  // holds the clicks meant for the one under it until it goes.
  ASSERT_TRUE(eventually([&] {
    QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == widget->window();
  })) << "a sheet stays over " << widget->metaObject()->className();
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class MemberScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::rx::bindMainSchedulerToQt(); }

  void SetUp() override {
    const auto dir = test::makeTempDir("member-screens");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    outbox = dir / "outbox";
    factory = test::makeBuilderTestFactory("member-screens-factory", [&](DIFactory::Options& o) {
      o.db = db = docdb::Database::open({dir / "cache", backend});
      o.identityOutbox = outbox;
    });
    db->collection("organizations").document("o1").setData({{"name", "Acme"}, {"isDeleted", false}});
    db->collection("projects").document("p1").setData(
        {{"name", "App"}, {"organizationId", "o1"}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
    writeUser("ada", "Ada", "ada@example.org");
    writeUser("bob", "Bob", "bob@example.org");
    writeUser("cy", "Cy", "cy@example.org");
    writeMembership("m-ada", "ada", "", TavrineRole::owner);
    writeMembership("m-bob", "bob", "p2", TavrineRole::translator);
    writeMembership("m-cy", "cy", "p1", TavrineRole::translator);

    test::saveOwnerOfAcmeSignedIn(*factory->userSettingsProvider, "Stone");
  }

  void TearDown() override {
    window.reset();
    nav.reset();
    list.reset();
  }

  void writeUser(const std::string& id, const std::string& first, const std::string& email) {
    auto u = UserViewModel::initEmpty();
    u.id = id;
    u.firstName = first;
    u.lastName = "Stone";
    u.email = email;
    u.firebaseUserId = "fb-" + id;
    db->collection("users").document(id).setData(u.toDbModel().toDictionary());
  }

  void writeMembership(const std::string& id, const std::string& user, const std::string& project, TavrineRole role,
                       const std::vector<std::string>& languages = {}) {
    docdb::Array locales;
    for (const auto& l : languages) locales.push_back(l);
    db->collection("membership")
        .document(id)
        .setData({{"userId", user},
                  {"orgId", "o1"},
                  {"projectId", project},
                  {"role", std::string(toRaw(role))},
                  {"languages", locales},
                  {"invitationStatus", static_cast<int>(InvitationStatus::accepted)},
                  {"isDeleted", false},
                  {"creationDate", docdb::Timestamp(5, 0)},
                  {"modifiedDate", docdb::Timestamp(5, 0)}});
  }

  // The list of the project's members, in a window of its own.
  void openList() {
    list = factory->members().makeManageMembersViewController();
    list->workflow = ViewWorkflow::manageEntity;
    list->applyWorkflowToAdapters();
    nav = std::make_shared<ui::NavigationController>(list);
    window = std::make_unique<ui::Window>(nav);
    window->resize(900, 640);
    window->makeKeyAndVisible();
    ASSERT_TRUE(eventually([&] { return cards() == 2; })) << "the owner and the project's member";
  }

  // The program's window with `first` as its home screen, in its panels.
  static std::unique_ptr<MainWindow> mainWindowShowing(std::shared_ptr<BaseViewController> first,
                                                       QSize size = QSize(1280, 800)) {
    MainWindow::setRootFactory([first] {
      auto root = std::make_shared<MainViewController>();
      root->homeVCFactory = [first] { return first; };
      return root;
    });
    auto main = std::make_unique<MainWindow>();
    MainWindow::setRootFactory(nullptr);
    main->resize(size);
    main->makeKeyAndVisible();
    return main;
  }

  int cards() const { return list->mainCollectionView->numberOfItems(0); }

  ProjectMemberCell* card(const std::string& userId) const {
    ui::CollectionView* view = list->mainCollectionView;
    for (int i = 0; i < view->numberOfItems(0); ++i)
      if (auto* c = dynamic_cast<ProjectMemberCell*>(view->cellForItem({0, i})); c && c->viewModel &&
                                                                                  c->viewModel->userId == userId)
        return c;
    return nullptr;
  }

  std::optional<MembershipDbModel> stored(const std::string& userId) {
    std::optional<MembershipDbModel> found;
    bool done = false;
    db->collection("membership").getDocuments([&](const docdb::QuerySnapshot& snapshot, const docdb::Status&) {
      for (const auto& d : snapshot.documents) {
          auto m = MembershipDbModel::initFromDictionary(d.data());
        if (m.userId == userId && m.projectId == "p1") found = m;
      }
      done = true;
    });
    eventually([&] { return done; });
    return found;
  }

  // The member form the list opened with its empty new member.
  CreateMemberViewController* openNewMemberForm() {
    auto* create = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem({1, 0}));
    EXPECT_TRUE(create);
    if (!create) return nullptr;
    click(create->createNewButtonContainer);
    CreateMemberViewController* form = nullptr;
    EXPECT_TRUE(eventually([&] { return (form = dynamic_cast<CreateMemberViewController*>(nav->topViewController())); }));
    return form;
  }

  template <class Cell>
  Cell* row(CreateMemberViewController& form, S section, int item = 0) {
    return dynamic_cast<Cell*>(form.mainTableView->cellForItem({static_cast<int>(section), item}));
  }

  // The invite form of the sheet the form's invite button opens.
  InviteNewMemberViewController* openInviteSheet(CreateMemberViewController& form) {
    InviteMemberButtonCell* invite = nullptr;
    EXPECT_TRUE(eventually([&] { return (invite = row<InviteMemberButtonCell>(form, S::inviteOrReplaceMember)); }));
    if (!invite) return nullptr;
    click(invite->macInviteButton);
    InviteNewMemberViewController* sheet = nullptr;
    EXPECT_TRUE(eventually([&] {
      auto* presented = dynamic_cast<ui::NavigationController*>(form.presentedViewController());
      return presented && (sheet = dynamic_cast<InviteNewMemberViewController*>(presented->topViewController()));
    }));
    return sheet;
  }

  void chooseRole(CreateMemberViewController& form, TavrineRole role) {
    RadioButtonTCell* found = nullptr;
    ASSERT_TRUE(eventually([&] {
      for (int i = 0; i < 4 && !found; ++i)
        if (auto* r = row<RadioButtonTCell>(form, S::availableRoles, i);
            r && r->viewModel && r->viewModel->id == std::string(toRaw(role)))
          found = r;
      return found != nullptr;
    }));
    click(found->contentView);
    ASSERT_TRUE(eventually([&] { return form.createMemberAdapter->form().selectedRole == role; }));
  }

  void save(CreateMemberViewController& form) {
    QPushButton* save = form.macStyleBottomBar->primaryButton;
    ASSERT_TRUE(eventually([&] {
      return form.createMemberAdapter->validFormRelay().value().isSavable() && save->isVisible() && save->isEnabled();
    }));
    click(save);
  }

  std::vector<platform::identity::OutboxMessage> invitations() const {
    std::vector<platform::identity::OutboxMessage> out;
    for (auto& m : platform::identity::FolderMessageOutbox(outbox).messages())
      if (m.kind == platform::identity::OutboxMessage::Kind::invitation) out.push_back(m);
    return out;
  }

  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<docdb::Database> db;
  std::filesystem::path outbox;
  std::shared_ptr<DIFactory> factory;
  std::shared_ptr<ManageMembersViewController> list;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(MemberScreens, AMemberOfTheOrganisationIsAddedAsDeveloperThenMadeTranslatorThenRemoved) {
  openList();
  ASSERT_TRUE(eventually([&] { return card("ada") && card("cy"); }));
  EXPECT_EQ(card("cy")->memberRole->text().toStdString(), localizedTitle(TavrineRole::translator));
  settledScreenshot(*window, "project-members.png");

  auto* form = openNewMemberForm();
  ASSERT_TRUE(form);
  auto* sheet = openInviteSheet(*form);
  ASSERT_TRUE(sheet);
  settledScreenshot(*sheet->view()->window(), "invite-new-member.png");

  // Over to the organisation's people; Bob works on another project.
  click(sheet->macStyleBottomBar->options1Button);
  auto* sheetNav = dynamic_cast<ui::NavigationController*>(form->presentedViewController());
  ASSERT_TRUE(sheetNav);
  OrgMembersViewController* picker = nullptr;
  ASSERT_TRUE(eventually([&] { return (picker = dynamic_cast<OrgMembersViewController*>(sheetNav->topViewController())); }));
  ASSERT_TRUE(eventually([&] { return picker->mainTableView->numberOfItems(0) == 1 && picker->mainTableView->numberOfItems(1) == 2; }));
  QTest::keyClicks(picker->searchBar->field(), "bo");
  ASSERT_TRUE(eventually([&] { return picker->mainTableView->numberOfItems(1) == 0; })) << "the search keeps Bob alone";
  CurrentMemberCell* bob = nullptr;
  ASSERT_TRUE(eventually([&] { return (bob = dynamic_cast<CurrentMemberCell*>(picker->mainTableView->cellForItem({0, 0}))); }));
  EXPECT_EQ(bob->memberEmailOrPhone->text(), "bob@example.org");
  settledScreenshot(*picker->view()->window(), "org-members-picker.png");
  click(bob);
  ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().userId == "bob"; }));
  InvitedMemberInfoCell* summary = nullptr;
  ASSERT_TRUE(eventually([&] { return (summary = row<InvitedMemberInfoCell>(*form, S::memberDetails)); }));
  EXPECT_EQ(summary->memberInvitedBy->text(), "bob@example.org");

  chooseRole(*form, TavrineRole::developer);
  settledScreenshot(*window, "member-form.png");
  save(*form);
  ASSERT_TRUE(eventually([&] { return cards() == 3 && card("bob"); }));
  auto added = stored("bob");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->role, std::string(toRaw(TavrineRole::developer)));
  EXPECT_EQ(added->invitationStatus, static_cast<int>(InvitationStatus::accepted)) << "already in the organisation";
  EXPECT_TRUE(invitations().empty());

  // The saved member stays in the form, now as a stored one: made translator of every language.
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->transactionMode() == TransactionMode::update; }));
  chooseRole(*form, TavrineRole::translator);
  // A limited role starts with no language; the form cannot be saved until one is chosen.
  LanguageTCell* all = nullptr;
  ASSERT_TRUE(eventually([&] {
    all = row<LanguageTCell>(*form, S::allLanguages);
    return all && all->languageSelectionInfo && !all->languageSelectionInfo->isSelected &&
           all->languageSelectionInfo->allowsSelection && form->createMemberAdapter->form().selectedLanguages.empty();
  }));
  EXPECT_FALSE(form->createMemberAdapter->validFormRelay().value().isFormValid);
  click(all->contentView);
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().selectedLanguages.size() == 1; }));
  save(*form);
  ASSERT_TRUE(eventually([&] {
    auto m = stored("bob");
    return m && m->role == std::string(toRaw(TavrineRole::translator)) && !m->languages.empty();
  }));

  // Removing asks first.
  QPushButton* remove = form->macStyleBottomBar->deleteButton;
  ASSERT_TRUE(eventually([&] { return remove->isVisible() && remove->isEnabled(); }));
  click(remove);
  ui::AlertController* confirm = nullptr;
  ASSERT_TRUE(eventually([&] { return (confirm = dynamic_cast<ui::AlertController*>(form->presentedViewController())); }));
  ASSERT_TRUE(confirm->tapAction(localized("common_delete")));
  ASSERT_TRUE(eventually([&] {
    auto m = stored("bob");
    return m && m->isDeleted;
  }));
  ASSERT_TRUE(eventually([&] { return cards() == 2 && !card("bob"); }));
}

// The role rows are one radio group: Tab stops at the chosen one alone, Down and Up move to the
// next row and choose it (heard checked there), at either end the keyboard stays, Tab and Backtab
// leave the group and come back to the chosen row; Escape with the role unsaved asks.
TEST_F(MemberScreens, TheRoleRowsAreOneRadioGroupWhoseArrowsChoose) {
  openList();
  auto* form = openNewMemberForm();
  ASSERT_TRUE(form);
  chooseRole(*form, TavrineRole::developer);
  const auto roleRows = [&] {
    std::vector<RadioButtonTCell*> rows;
    for (int i = 0; i < 8; ++i)
      if (auto* r = row<RadioButtonTCell>(*form, S::availableRoles, i)) rows.push_back(r);
    return rows;
  };
  ASSERT_TRUE(eventually([&] { return roleRows().size() >= 3; }));
  const auto rows = roleRows();
  const auto chosenRows = [&] {
    int n = 0;
    for (auto* r : roleRows())
      if (r->isRadioButtonSelected) ++n;
    return n;
  };
  // Settled: one role shown chosen, the developer's.
  ASSERT_TRUE(eventually([&] { return chosenRows() == 1; }));
  QTest::qWait(50);
  const auto tabStops = [&] {
    int stops = 0;
    for (auto* r : rows)
      if (r->contentView->focusPolicy() & Qt::TabFocus) ++stops;
    return stops;
  };
  RadioButtonTCell* chosen = nullptr;
  for (auto* r : rows)
    if (r->isRadioButtonSelected) chosen = r;
  EXPECT_EQ(tabStops(), 1) << "one Tab stop for the group";
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->contentView->focusPolicy() & Qt::TabFocus) << "the stop is the chosen role";
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  rows.front()->contentView->setFocus(Qt::TabFocusReason);
  const auto roleOf = [](RadioButtonTCell* r) { return r->viewModel->id; };
  const auto chosenRole = [&] { return std::string(toRaw(form->createMemberAdapter->form().selectedRole)); };
  test::AccessibleEventLog told;
  const auto arrowTo = [&](Qt::Key key, std::size_t i, const char* what) {
    SCOPED_TRACE(::testing::Message() << what << " to row " << i);
    told.clear();
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(eventually([&] { return chosenRole() == roleOf(rows[i]); })) << "the arrow chose the row: " << chosenRole();
    EXPECT_EQ(QApplication::focusWidget(), rows[i]->contentView.data());
    EXPECT_TRUE(eventually([&] { return rows[i]->isRadioButtonSelected && chosenRows() == 1; })) << "shown chosen alone";
    ASSERT_TRUE(told.lastFocus());
    EXPECT_EQ(told.lastFocus()->role, QAccessible::RadioButton);
    EXPECT_EQ(told.lastFocus()->name, rows[i]->optionLabel->text());
    EXPECT_TRUE(eventually([&] {
      auto* heard = QAccessible::queryAccessibleInterface(rows[i]->contentView);
      return heard && heard->state().checked;
    })) << "heard checked";
  };
  for (std::size_t i = 1; i < rows.size(); ++i) arrowTo(Qt::Key_Down, i, "Down");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // at the end it stays
  QTest::qWait(30);
  EXPECT_EQ(QApplication::focusWidget(), rows.back()->contentView.data());
  EXPECT_EQ(chosenRole(), roleOf(rows.back()));
  arrowTo(Qt::Key_Up, rows.size() - 2, "Up");
  const std::size_t at = rows.size() - 2;
  EXPECT_EQ(tabStops(), 1) << "one Tab stop, the row chosen";
  // Tab and Backtab leave the group and come back to the chosen row.
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Backtab");
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
    QTest::qWait(30);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(),
                             [](auto* r) { return r->contentView.data() == QApplication::focusWidget(); }))
        << "left the group";
    told.clear();
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Backtab : Qt::Key_Tab);
    QTest::qWait(30);
    EXPECT_EQ(QApplication::focusWidget(), rows[at]->contentView.data()) << "back on the chosen row";
    ASSERT_TRUE(told.lastFocus());
    EXPECT_EQ(told.lastFocus()->name.toStdString(), rows[at]->optionLabel->text().toStdString());
  }
  settledScreenshot(*window, "member-roles-chosen-by-arrows.png");
  // Space on the chosen row keeps it chosen.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::qWait(50);
  EXPECT_EQ(chosenRole(), roleOf(rows[at]));
  // Not saved: Escape asks.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ui::AlertController* asked = nullptr;
  ASSERT_TRUE(eventually([&] { return (asked = dynamic_cast<ui::AlertController*>(form->presentedViewController())); }));
  EXPECT_EQ(asked->alertTitle().value_or(""), localized("leaving_without_saving_title"));
  asked->tapAction(localized("common_cancel"));
}

TEST_F(MemberScreens, NewPeopleAreInvitedByEmailAndByPhoneWithASearchedDialingCode) {
  openList();
  auto* form = openNewMemberForm();
  ASSERT_TRUE(form);
  auto* sheet = openInviteSheet(*form);
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->invitedMemberName->field, "Dee Lane");
  QTest::keyClicks(sheet->invitedMemberEmail->field, " Dee@Example.ORG");
  ASSERT_TRUE(eventually([&] { return sheet->macStyleBottomBar->primaryButton->isEnabled(); }));
  // Return in the address invites once: the sheet's own Return (its primary button) does not again.
  int chosen = 0;
  sheet->memberSelectionObserver = [&chosen, pass = sheet->memberSelectionObserver](const auto& member) {
    ++chosen;
    pass(member);
  };
  QTest::keyClick(sheet->invitedMemberEmail->field, Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().memberEmail == "dee@example.org"; }));
  EXPECT_EQ(chosen, 1);
  chooseRole(*form, TavrineRole::developer);
  save(*form);
  ASSERT_TRUE(eventually([&] { return invitations().size() == 1; })) << "the e-mail waits in the outbox";
  EXPECT_EQ(invitations()[0].recipient, "dee@example.org");
  EXPECT_NE(invitations()[0].text.find("Acme"), std::string::npos);
  ASSERT_TRUE(eventually([&] { return cards() == 3; }));

  // A second person, by phone: the dialing code is searched by the country's name.
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->transactionMode() == TransactionMode::update; }));
  list->showMemberForm(std::nullopt);
  sheet = openInviteSheet(*form);
  ASSERT_TRUE(sheet);
  click(sheet->emailOrPhoneSegmentedControl->segmentButton(1));
  ASSERT_TRUE(eventually([&] { return sheet->inviteByPhoneView->isVisible(); }));
  EXPECT_FALSE(sheet->invitedMemberEmail->isVisible());
  QTest::keyClicks(sheet->invitedMemberName->field, "Eve");
  QTest::keyClicks(sheet->inviteByPhoneView->inviteePhone, "7911123456");
  EXPECT_FALSE(sheet->macStyleBottomBar->primaryButton->isEnabled()) << "no dialing code yet";
  click(sheet->inviteByPhoneView->clickInterceptor);
  auto* sheetNav = sheet->navigationController();
  DialingCodeSelectionViewController* codes = nullptr;
  ASSERT_TRUE(eventually([&] { return (codes = dynamic_cast<DialingCodeSelectionViewController*>(sheetNav->topViewController())); }));
  QTest::keyClicks(codes->views.searchBar->field(), "united kingdom");
  // The row of the United Kingdom, as the table shows it now: each search's
  // results may bring new rows, so it is looked up again right before the click.
  auto ukRow = [&]() -> DialingCodeCell* {
    auto* table = codes->views.table.data();
    if (!codes->countryCodeSelectionAdapter->isInSearchMode || !table) return nullptr;
    for (auto* cell : table->findChildren<DialingCodeCell*>())
      if (cell->isVisible() && cell->countryCodeSelectionInfo && cell->countryCodeSelectionInfo->alpha2Code == "GB")
        return cell;
    return nullptr;
  };
  ASSERT_TRUE(eventually([&] { return ukRow() != nullptr; }));
  settledScreenshot(*codes->view()->window(), "dialing-code-search.png");
  DialingCodeCell* uk = nullptr;
  ASSERT_TRUE(eventually([&] { return (uk = ukRow()) != nullptr; }));
  click(uk->contentView);
  ASSERT_TRUE(eventually([&] { return sheetNav->topViewController() == sheet; }));
  // The chosen code reaches the sheet through the main queue, possibly after the pop.
  EXPECT_TRUE(eventually([&] { return sheet->inviteByPhoneView->inviteeCountryCode->text() == "+44"; }))
      << sheet->inviteByPhoneView->inviteeCountryCode->text().toStdString();
  ASSERT_TRUE(eventually([&] { return sheet->macStyleBottomBar->primaryButton->isEnabled(); }));
  settledScreenshot(*sheet->view()->window(), "invite-by-phone.png");
  click(sheet->macStyleBottomBar->primaryButton);
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().memberPhoneNumber == "+44|~|7911123456"; }));
  chooseRole(*form, TavrineRole::developer);
  save(*form);
  ASSERT_TRUE(eventually([&] { return invitations().size() == 2; })) << "the text message waits in the outbox";
  EXPECT_EQ(invitations()[1].recipient, "+447911123456");
  ASSERT_TRUE(eventually([&] { return cards() == 4; }));
}

TEST_F(MemberScreens, ARefusedChangeSaysSoAndTheListShowsWhatIsStored) {
  openList();
  ASSERT_TRUE(eventually([&] { return card("cy"); }));
  click(card("cy")->clickableArea);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] { return (form = dynamic_cast<CreateMemberViewController*>(nav->topViewController())); }));
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().userId == "cy"; }));
  // The set-up's writes reach the backend first: refused, they would be rolled
  // back too, cy's membership with them.
  std::atomic<bool> written{false};
  db->waitForPendingWrites([&](const docdb::Status&) { written = true; });
  ASSERT_TRUE(eventually([&] { return written.load(); }));
  backend->setRejectWrites(true);
  chooseRole(*form, TavrineRole::developer);
  save(*form);
  ui::AlertController* error = nullptr;
  ASSERT_TRUE(eventually([&] { return (error = dynamic_cast<ui::AlertController*>(list->presentedViewController())); }));
  EXPECT_NE(error->message().value_or("").find("refused"), std::string::npos) << error->message().value_or("");
  // The form keeps the choice; the stored membership is the old one.
  EXPECT_EQ(form->createMemberAdapter->form().selectedRole, TavrineRole::developer);
  EXPECT_EQ(stored("cy")->role, std::string(toRaw(TavrineRole::translator)));
  ASSERT_TRUE(eventually([&] {
    for (const auto& m : list->manageMembersAdapter->primaryEntities())
      if (m.userId == "cy") return m.role == TavrineRole::translator;
    return false;
  }));
  backend->setRejectWrites(false);
}

// A role chosen and not saved: the next member opened shows its own role alone,
// and the choice is asked about first, as Escape asks: Save stores it, Do not
// save drops it.
TEST_F(MemberScreens, AnUnsavedRoleShowsAloneAndIsAskedAboutBeforeAnotherMemberOpens) {
  writeUser("eve", "Eve", "eve@example.org");
  writeMembership("m-eve", "eve", "p1", TavrineRole::developer);
  writeMembership("m-cy", "cy", "p1", TavrineRole::translator, {"fr_FR"});
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  nav = std::make_shared<ui::NavigationController>(list);
  window = std::make_unique<ui::Window>(nav);
  window->resize(900, 640);
  window->makeKeyAndVisible();
  ASSERT_TRUE(eventually([&] { return cards() == 3 && card("cy") && card("eve"); }));
  auto open = [&](const std::string& userId) {
    click(card(userId)->clickableArea);
  };
  CreateMemberViewController* form = nullptr;
  auto showing = [&](const std::string& userId) {
    return eventually([&] {
      form = dynamic_cast<CreateMemberViewController*>(nav->topViewController());
      return form && form->createMemberAdapter->form().userId == userId;
    });
  };
  // The roles each row shows chosen, as painted.
  auto shownChosen = [&] {
    std::vector<std::string> chosen;
    for (int i = 0; i < 4; ++i)
      if (auto* r = row<RadioButtonTCell>(*form, S::availableRoles, i); r && r->viewModel && r->isRadioButtonSelected)
        chosen.push_back(r->viewModel->id);
    return chosen;
  };
  auto asked = [&]() -> ui::AlertController* {
    ui::AlertController* alert = nullptr;
    eventually([&] { return (alert = dynamic_cast<ui::AlertController*>(form->presentedViewController())); });
    return alert;
  };
  const std::string developer(toRaw(TavrineRole::developer)), viewer(toRaw(TavrineRole::viewer));

  open("cy");
  ASSERT_TRUE(showing("cy"));
  EXPECT_FALSE(form->holdsUnsavedWork()) << "nothing chosen yet";
  chooseRole(*form, TavrineRole::viewer);
  ASSERT_TRUE(eventually([&] { return form->holdsUnsavedWork(); })) << "the role is work to lose";
  open("eve");
  ui::AlertController* question = asked();
  ASSERT_TRUE(question) << "opening another member asks first";
  EXPECT_EQ(question->alertTitle().value_or(""), localized("leaving_without_saving_title"));
  EXPECT_EQ(form->createMemberAdapter->form().userId, "cy") << "still showing the choice";
  settledScreenshot(*question->view()->window(), "member-unsaved-role-asked.png");
  // Save stores the choice, then the member asked for shows, with its own role alone.
  ASSERT_TRUE(question->tapAction(localized("common_save")));
  ASSERT_TRUE(showing("eve"));
  ASSERT_TRUE(eventually([&] { return stored("cy") && stored("cy")->role == viewer; }));
  ASSERT_TRUE(eventually([&] { return shownChosen() == std::vector<std::string>{developer}; }))
      << shownChosen().size() << " roles shown chosen";
  EXPECT_FALSE(form->holdsUnsavedWork());

  // Do not save drops it: cy shows as stored, one role chosen, and eve's stays a developer.
  chooseRole(*form, TavrineRole::translator);
  ASSERT_TRUE(eventually([&] { return form->holdsUnsavedWork(); }));
  open("cy");
  question = asked();
  ASSERT_TRUE(question);
  std::vector<std::string> offered;
  for (const auto& a : question->actions()) offered.push_back(a.title);
  EXPECT_EQ(offered, (std::vector<std::string>{localized("common_cancel"), localized("do_not_save")}))
      << "a translator with no language yet cannot be saved";
  ASSERT_TRUE(question->tapAction(localized("do_not_save")));
  ASSERT_TRUE(showing("cy"));
  ASSERT_TRUE(eventually([&] { return shownChosen() == std::vector<std::string>{viewer}; }))
      << shownChosen().size() << " roles shown chosen";
  EXPECT_EQ(stored("eve")->role, developer);
  EXPECT_FALSE(form->holdsUnsavedWork());
  settledScreenshot(*window, "member-unsaved-role-dropped.png");
}

// An owner makes another owner the project's translator, on a backend that
// keeps the team's rules: the owner becomes a member of the project in a
// membership of its own, its membership of the whole organisation retired, as
// making a project's member an owner retires that one; the form then shows the
// new membership.
TEST_F(MemberScreens, AnOwnerMakesAnotherOwnerTheProjectsTranslatorAndTheBackendStoresIt) {
  writeUser("dan", "Dan", "dan@example.org");
  writeMembership("m-dan", "dan", "", TavrineRole::owner, {"_all_"});
  std::atomic<bool> written{false};
  db->waitForPendingWrites([&](const docdb::Status&) { written = true; });
  ASSERT_TRUE(eventually([&] { return written.load(); }));
  applyAccessRules(*db, {});
  db->setAccount("fb-ada");
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  nav = std::make_shared<ui::NavigationController>(list);
  window = std::make_unique<ui::Window>(nav);
  window->resize(900, 640);
  window->makeKeyAndVisible();
  ASSERT_TRUE(eventually([&] { return cards() == 3 && card("dan"); }));
  click(card("dan")->clickableArea);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    form = dynamic_cast<CreateMemberViewController*>(nav->topViewController());
    return form && form->createMemberAdapter->form().userId == "dan";
  }));
  chooseRole(*form, TavrineRole::translator);
  LanguageTCell* all = nullptr;
  ASSERT_TRUE(eventually([&] {
    all = row<LanguageTCell>(*form, S::allLanguages);
    return all && all->languageSelectionInfo && all->languageSelectionInfo->allowsSelection;
  }));
  click(all->contentView);
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().selectedLanguages.size() == 1; }));
  settledScreenshot(*window, "member-owner-made-translator.png");
  save(*form);
  ASSERT_TRUE(eventually([&] {
    auto m = stored("dan");
    return m && m->role == std::string(toRaw(TavrineRole::translator)) && !m->isDeleted;
  })) << "the project's membership is stored";
  auto made = *stored("dan");
  EXPECT_NE(made.id, "m-dan") << "in a document of its own";
  EXPECT_EQ(made.invitationStatus, static_cast<int>(InvitationStatus::accepted));
  bool read = false;
  std::optional<docdb::Map> before;
  db->document("membership/m-dan").getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot& d, const docdb::Status&) {
    if (d.exists()) before = d.data();
    read = true;
  });
  ASSERT_TRUE(eventually([&] { return read && before && before->at("isDeleted") == docdb::Value(true); }))
      << "the organisation's membership is retired on the backend";
  EXPECT_FALSE(dynamic_cast<ui::AlertController*>(list->presentedViewController())) << "nothing was refused";
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->registeredEntity().id == made.id; }))
      << "the form shows the new membership";
  ASSERT_TRUE(eventually([&] { return cards() == 3 && card("dan") &&
                                      card("dan")->memberRole->text().toStdString() == localizedTitle(TavrineRole::translator); }));
  EXPECT_FALSE(form->holdsUnsavedWork());
  settledScreenshot(*window, "member-owner-now-translator.png");
}

// The organisation's one owner can neither leave it nor take a lesser role:
// removing their own card says why and writes nothing, and their own form's
// notice says so too. With a second owner they may leave (asked first).
TEST_F(MemberScreens, TheLastOwnerIsToldWhyTheyCanNeitherLeaveNorLowerThemselves) {
  openList();
  ASSERT_TRUE(eventually([&] { return card("ada"); }));
  const std::string why = "The last owner of an organisation can neither leave it nor take a lesser role.";
  auto deleteOwnCard = [&] {
    for (auto& [title, action] : card("ada")->contextMenuCommands())
      if (title == localized("common_delete")) action();
  };
  deleteOwnCard();
  ui::AlertController* told = nullptr;
  ASSERT_TRUE(eventually([&] { return (told = dynamic_cast<ui::AlertController*>(list->presentedViewController())); }));
  EXPECT_EQ(told->message().value_or(""), why + " " + localized("last_owner_makes_another_owner_first"));
  EXPECT_EQ(told->actions().size(), 1u) << "nothing to confirm: it is not offered";
  settledScreenshot(*told->view()->window(), "member-last-owner-cannot-leave.png");
  ASSERT_TRUE(told->tapAction(localized("common_ok")));
  ASSERT_TRUE(eventually([&] { return list->presentedViewController() == nullptr; }));
  QTest::qWait(200);
  bool read = false;
  std::optional<docdb::Map> own;
  db->document("membership/m-ada").getDocument([&](const docdb::DocumentSnapshot& d, const docdb::Status&) {
    if (d.exists()) own = d.data();
    read = true;
  });
  ASSERT_TRUE(eventually([&] { return read && own; }));
  EXPECT_EQ(own->at("isDeleted"), docdb::Value(false)) << "nothing written";

  // Their own form says why too.
  click(card("ada")->clickableArea);
  CreateMemberViewController* form = nullptr;
  DescriptionCell* notice = nullptr;
  ASSERT_TRUE(eventually([&] {
    form = dynamic_cast<CreateMemberViewController*>(nav->topViewController());
    notice = form ? row<DescriptionCell>(*form, S::signedInUserNotice) : nullptr;
    return notice && notice->descriptionLabel && notice->descriptionLabel->text().contains(QString::fromStdString(why));
  })) << (notice && notice->descriptionLabel ? notice->descriptionLabel->text().toStdString() : "no notice");
  EXPECT_TRUE(notice->descriptionLabel->text().startsWith(QString::fromStdString(localized("signed_in_user_cannot_change_their_own_access"))));
  settledScreenshot(*window, "member-last-owner-form.png");

  // A second owner: leaving is theirs to choose, asked first.
  // Made by another owner's program, now.
  auto elsewhere = docdb::Database::open({test::makeTempDir("member-screens-second-owner"), backend});
  auto dan = UserViewModel::initEmpty();
  dan.id = "dan";
  dan.firstName = "Dan";
  dan.lastName = "Stone";
  dan.email = "dan@example.org";
  elsewhere->collection("users").document("dan").setData(dan.toDbModel().toDictionary());
  elsewhere->collection("membership").document("m-dan").setData(
      {{"userId", "dan"},
       {"orgId", "o1"},
       {"projectId", ""},
       {"role", std::string(toRaw(TavrineRole::owner))},
       {"invitationStatus", static_cast<int>(InvitationStatus::accepted)},
       {"isDeleted", false},
       {"creationDate", docdb::Timestamp::now()},
       {"modifiedDate", docdb::Timestamp::now()}});
  nav->popViewController(false);
  ASSERT_TRUE(eventually([&] { return nav->topViewController() == list.get() && card("ada") && card("dan"); }));
  EXPECT_TRUE(list->manageMembersAdapter->othersRunOrganisation("m-ada"));
  deleteOwnCard();
  ASSERT_TRUE(eventually([&] { return (told = dynamic_cast<ui::AlertController*>(list->presentedViewController())); }));
  EXPECT_EQ(told->message().value_or("").find(why), std::string::npos) << told->message().value_or("");
  EXPECT_EQ(told->actions().size(), 2u) << "the removal is confirmed or cancelled";
  ASSERT_TRUE(told->tapAction(localized("common_cancel")));
}

// A card reads "Languages" over flags: a screen reader heard only "Languages". Each flag is heard
// as its language, the worldwide one as "All languages", as the keyboard reaches the card.
TEST_F(MemberScreens, EachCardIsHeardWithTheLanguagesItsFlagsShow) {
  writeMembership("m-ada", "ada", "", TavrineRole::owner, {"_all_"});
  writeMembership("m-cy", "cy", "p1", TavrineRole::translator, {"fr_FR", "de_DE"});
  openList();
  ASSERT_TRUE(eventually([&] { return card("ada") && card("cy") && card("cy")->languageFlags[1]->hasImage(); }));
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Entered by Tab, the list tells its first card.
  list->mainCollectionView->clearFocus();
  test::AccessibleEventLog told;
  list->mainCollectionView->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), list->mainCollectionView);
  ASSERT_TRUE(told.lastFocus());
  const QString languages = QString::fromStdString(localized("title_languages"));
  auto name = [](const std::string& locale) {
    return QString::fromStdString(
        LanguageProviderImpl::makeKnownLanguage(locale, LanguageProviderImpl::resolveBaseLanguage(locale))
            .localizedNameAndCountry);
  };
  EXPECT_EQ(told.lastFocus()->role, QAccessible::ListItem);
  EXPECT_TRUE(told.lastFocus()->state.focused);
  EXPECT_TRUE(told.lastFocus()->name.endsWith(languages + " " + QString::fromStdString(localized("all_languages"))))
      << told.lastFocus()->name.toStdString();
  told.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // the cards stand side by side
  ASSERT_TRUE(told.lastFocus());
  EXPECT_TRUE(told.lastFocus()->name.startsWith("Cy Stone")) << told.lastFocus()->name.toStdString();
  EXPECT_TRUE(told.lastFocus()->name.endsWith(languages + " " + name("fr_FR") + " " + name("de_DE")))
      << told.lastFocus()->name.toStdString();
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 %2").arg(int(QAccessible::ListItem)).arg(told.lastFocus()->name));
  settledScreenshot(*window, "project-members-languages.png");
}

// Another member's program answers an invitation or changes a role: the open
// list shows it without a save of this program's own.
TEST_F(MemberScreens, TheListFollowsWhatAnotherMembersProgramWrites) {
  openList();
  ASSERT_TRUE(eventually([&] { return card("cy"); }));
  auto elsewhere = docdb::Database::open({test::makeTempDir("member-screens-elsewhere"), backend});
  bool written = false;
  elsewhere->collection("membership").document("m-cy").setData(
      {{"userId", "cy"},
       {"orgId", "o1"},
       {"projectId", "p1"},
       {"role", std::string(toRaw(TavrineRole::developer))},
       {"invitationStatus", static_cast<int>(InvitationStatus::accepted)},
       {"isDeleted", false},
       {"creationDate", docdb::Timestamp(5, 0)},
       {"modifiedDate", docdb::Timestamp::now()}},
      [&](const docdb::Status& status) { written = status.ok(); });
  ASSERT_TRUE(eventually([&] { return written; }));
  ASSERT_TRUE(eventually([&] {
    for (const auto& m : list->manageMembersAdapter->primaryEntities())
      if (m.userId == "cy") return m.role == TavrineRole::developer;
    return false;
  })) << "the other program's change reaches the list";
  ASSERT_TRUE(eventually([&] {
    return card("cy") && card("cy")->memberRole->text().toStdString() == localizedTitle(TavrineRole::developer);
  }));
}

// The invited member answers while the owner has them open in the form: the
// form follows, and its save keeps the answer instead of undoing it.
TEST_F(MemberScreens, AnAnswerGivenWhileTheFormIsOpenIsKeptWhenItIsSaved) {
  openList();
  auto elsewhere = docdb::Database::open({test::makeTempDir("member-screens-invitee"), backend});
  auto invitee = [&](InvitationStatus status) {
    bool written = false;
    elsewhere->collection("membership").document("m-dee").setData(
        {{"userId", "dee"},
         {"orgId", "o1"},
         {"projectId", "p1"},
         {"role", std::string(toRaw(TavrineRole::translator))},
         {"invitationStatus", static_cast<int>(status)},
         {"isDeleted", false},
         {"creationDate", docdb::Timestamp(5, 0)},
         {"modifiedDate", docdb::Timestamp::now()}},
        [&](const docdb::Status& s) { written = s.ok(); });
    return eventually([&] { return written; });
  };
  auto u = UserViewModel::initEmpty();
  u.id = "dee";
  u.firstName = "Dee";
  u.lastName = "Stone";
  u.email = "dee@example.org";
  elsewhere->collection("users").document("dee").setData(u.toDbModel().toDictionary());
  ASSERT_TRUE(invitee(InvitationStatus::notRespondedYet));
  ASSERT_TRUE(eventually([&] { return card("dee"); }));
  click(card("dee")->clickableArea);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    form = dynamic_cast<CreateMemberViewController*>(nav->topViewController());
    return form && form->createMemberAdapter->form().userId == "dee";
  }));
  EXPECT_EQ(form->createMemberAdapter->form().memberInvitationStatus, InvitationStatus::notRespondedYet);

  ASSERT_TRUE(invitee(InvitationStatus::accepted));
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().memberInvitationStatus == InvitationStatus::accepted; }))
      << "the form follows the answer";
  chooseRole(*form, TavrineRole::developer);
  save(*form);
  ASSERT_TRUE(eventually([&] {
    auto m = stored("dee");
    return m && m->role == std::string(toRaw(TavrineRole::developer));
  }));
  EXPECT_EQ(stored("dee")->invitationStatus, static_cast<int>(InvitationStatus::accepted)) << "the answer is kept";
}

// In the main window the list sits in the centre panel; a member opens in the
// inspector beside it, and the list stays in sight.
TEST_F(MemberScreens, InTheWindowsPanelsAMemberOpensInTheInspectorBesideTheList) {
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  auto main = mainWindowShowing(list);
  auto& model = main->mainViewController()->layout()->model();
  ASSERT_TRUE(eventually([&] { return list->isViewLoaded() && cards() == 2; }));
  ASSERT_EQ(model.panelHosting(*list), panels::Panel::center());
  ASSERT_TRUE(list->sitsInPanels());

  auto* create = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem({1, 0}));
  ASSERT_TRUE(create);
  click(create->createNewButtonContainer);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    return (form = dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())));
  })) << "the form is not in the inspector";
  EXPECT_EQ(model.topViewController(panels::Panel::center()), list.get());
  ASSERT_TRUE(eventually([&] { return list->view()->isVisible() && form->view()->isVisible(); }));
  EXPECT_GT(form->view()->mapTo(main.get(), QPoint(0, 0)).x(), list->view()->mapTo(main.get(), QPoint(0, 0)).x());

  // A card opens its member in the same form.
  click(card("cy")->clickableArea);
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().userId == "cy"; }));
  EXPECT_EQ(model.topViewController(panels::Panel::inspector()), form);
  settledScreenshot(*main, "members-beside-the-form.png");
  main.reset();
}

// What a screen reader reads of the keyboard's focus now: role and name, and its state.
QString heard() { return test::spokenFocus(); }
QAccessible::State heardState() {
  QWidget* focus = QApplication::focusWidget();
  QAccessibleInterface* iface = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
  if (!iface) return {};
  if (QAccessibleInterface* child = iface->focusChild(); child && child != iface) iface = child;
  return iface->state();
}
QString said(QAccessible::Role role, const std::string& name) {
  return QStringLiteral("%1 %2").arg(int(role)).arg(QString::fromStdString(name));
}
void press(Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus) << "nothing has the keyboard";
  QTest::keyClick(focus, key);
  QCoreApplication::processEvents();
}
// Tab (or `key`) until the focus is heard as `wanted`; false after `most` presses.
bool keyTo(const QString& wanted, Qt::Key key = Qt::Key_Tab, int most = 30) {
  for (int i = 0; i < most; ++i) {
    if (heard() == wanted) return true;
    if (!QApplication::focusWidget()) return false;
    QTest::keyClick(QApplication::focusWidget(), key);
    QTest::qWait(20);
  }
  return heard() == wanted;
}

// A new member invited by the keys alone, in the window's panels, as a screen reader hears it:
// the list entered by Tab tells its first card, Return on the create card gives the form's
// first control the keyboard, the sheet's info button says what it informs about, Escape over
// typed text asks, the role and languages are chosen by Space and Return and heard checked
// where the keyboard is, and the form can then be saved.
TEST_F(MemberScreens, ANewMemberIsInvitedByTheKeysAloneAndEachStepIsHeard) {
  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  project.name = "App";
  project.organizationId = "o1";
  project.additionalLanguages = {LanguageProviderImpl::shared().languageForStoredLocaleId("de"),
                                 LanguageProviderImpl::shared().languageForStoredLocaleId("fr_BE")};
  factory->userSettingsProvider->saveSelectedProject(project);
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  auto main = mainWindowShowing(list);
  auto& model = main->mainViewController()->layout()->model();
  ASSERT_TRUE(eventually([&] { return list->isViewLoaded() && cards() == 2 && list->view()->isVisible(); }));
  QApplication::setActiveWindow(main.get());
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  test::AccessibleEventLog log;

  // Entered by Tab, the list frames and tells its first card, which it does not choose.
  ui::CollectionView* cardsList = list->mainCollectionView;
  cardsList->clearFocus();
  log.clear();
  cardsList->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(eventually([&] { return log.lastFocus() && log.lastFocus()->role == QAccessible::ListItem; }))
      << log.lastFocusSpoken().toStdString() << " / " << heard().toStdString();
  EXPECT_TRUE(log.lastFocus()->name.startsWith("Ada")) << log.lastFocus()->name.toStdString();
  EXPECT_EQ(heard(), log.lastFocusSpoken());

  // Down to the create card; Return opens the form beside the list, and its first control
  // takes the keyboard, told.
  ASSERT_TRUE(keyTo(said(QAccessible::ListItem, localized("create_a_new_member_title") + " " +
                                                     localized("create_a_new_member_body")),
                    Qt::Key_Down, 4))
      << heard().toStdString();
  log.clear();
  press(Qt::Key_Return);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    return (form = dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())));
  }));
  const QString addMember = said(QAccessible::Button, localized("title_add_member"));
  ASSERT_TRUE(eventually([&] { return heard() == addMember; })) << heard().toStdString();
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocusSpoken(), addMember) << "the form's first control is told";
  for (const auto& t : log.focusEvents()) EXPECT_NE(t.role, QAccessible::List) << "told the rows' list first";

  // Return on it opens the invite sheet, on its name field.
  press(Qt::Key_Return);
  InviteNewMemberViewController* sheet = nullptr;
  ASSERT_TRUE(eventually([&] {
    auto* presented = dynamic_cast<ui::NavigationController*>(form->presentedViewController());
    return presented && (sheet = dynamic_cast<InviteNewMemberViewController*>(presented->topViewController()));
  }));
  ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == sheet->invitedMemberName->field.data(); }));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->macStyleBottomBar->leadingInfoButton)->text(QAccessible::Name),
            QString::fromStdString("More information about " + localized("invite_current_member")));
  QTest::keyClicks(QApplication::focusWidget(), "Dee Lane");
  press(Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), "dee@example.org");
  ASSERT_TRUE(eventually([&] { return sheet->macStyleBottomBar->primaryButton->isEnabled(); }));

  // Escape over what was typed asks first; Escape on the question keeps the sheet as it was.
  press(Qt::Key_Escape);
  ui::AlertController* ask = nullptr;
  ASSERT_TRUE(eventually([&] { return (ask = dynamic_cast<ui::AlertController*>(sheet->presentedViewController())); }))
      << "the typed invitation went without a word";
  settledScreenshot(*ask->view()->window(), "invite-escape-asks.png");
  ASSERT_TRUE(eventually([&] { return ask->view()->window() == QApplication::activeWindow(); }));
  press(Qt::Key_Escape);
  ASSERT_TRUE(eventually([&] { return sheet->presentedViewController() == nullptr; }));
  EXPECT_TRUE(form->presentedViewController() != nullptr) << "the sheet stays";
  EXPECT_EQ(sheet->invitedMemberName->text(), "Dee Lane");
  EXPECT_EQ(sheet->invitedMemberEmail->text(), "dee@example.org");

  // Return in the address invites; the form shows the person.
  ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == sheet->invitedMemberEmail->field.data(); }))
      << heard().toStdString();
  press(Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().memberEmail == "dee@example.org"; }));
  ASSERT_TRUE(eventually([&] { return main->isActiveWindow(); }));

  // The role by the arrows, then Space: the focused role is heard chosen, and nothing else is told of it.
  const QString translator = said(QAccessible::RadioButton, localizedTitle(TavrineRole::translator));
  ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() && form->view()->isAncestorOf(QApplication::focusWidget()); }))
      << heard().toStdString();
  // The roles are one Tab stop; the arrows walk them to the translator's.
  for (int i = 0; i < 30 && !heard().startsWith(QString::number(int(QAccessible::RadioButton)) + " "); ++i) {
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(20);
  }
  ASSERT_TRUE(keyTo(translator, Qt::Key_Down, 6) || keyTo(translator, Qt::Key_Up, 6)) << heard().toStdString();
  // The arrow that reached it chose it, as in a radio group; Space keeps it chosen.
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().selectedRole == TavrineRole::translator; }));
  log.clear();
  press(Qt::Key_Space);
  QTest::qWait(300);
  EXPECT_EQ(form->createMemberAdapter->form().selectedRole, TavrineRole::translator);
  EXPECT_EQ(heard(), translator);
  EXPECT_TRUE(heardState().checked) << "the focused role is not heard chosen";
  for (const auto& t : log.focusEvents())
    EXPECT_EQ(QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name), translator) << "another role told as the focus";

  // A language by Space and by Return, heard checked or not on the focused row; Save follows.
  const QString german = said(QAccessible::ListItem, "German (de)");
  ASSERT_TRUE(keyTo(german)) << heard().toStdString();
  EXPECT_TRUE(heardState().checkable);
  EXPECT_FALSE(heardState().checked);
  QPushButton* saveButton = form->macStyleBottomBar->primaryButton;
  EXPECT_FALSE(saveButton->isEnabled());
  for (const auto& step : std::vector<std::pair<Qt::Key, bool>>{
           {Qt::Key_Space, true}, {Qt::Key_Return, false}, {Qt::Key_Return, true}}) {
    // Plain copies: the lambdas below cannot capture structured bindings on every compiler.
    const Qt::Key key = step.first;
    const bool ticked = step.second;
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    log.clear();
    press(key);
    ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().selectedLanguages.size() == (ticked ? 1u : 0u); }));
    EXPECT_EQ(heard(), german);
    EXPECT_EQ(heardState().checked, ticked);
    const bool told = std::any_of(log.all().begin(), log.all().end(), [&](const auto& t) {
      return t.type == QAccessible::StateChanged && t.name == "German (de)" && t.state.checked == ticked;
    });
    EXPECT_TRUE(told) << "the tick's change is not told";
    EXPECT_TRUE(eventually([&] { return saveButton->isEnabled() == ticked; }));
  }
  settledScreenshot(*main, "member-invited-by-keys.png");
  save(*form);
  ASSERT_TRUE(eventually([&] { return invitations().size() == 1; }));
  main.reset();
}

// A role chosen on the new-member pane and Escape: the question offers no Save while no member is
// chosen (nothing could be saved); "Do not save", by keys, closes the pane and gives the keyboard
// back to the card that opened it, heard there and nowhere else.
TEST_F(MemberScreens, LeavingTheNewMemberPaneUnsavedOffersNoSaveAndGivesTheKeyboardBackToItsCard) {
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  auto main = mainWindowShowing(list);
  auto& model = main->mainViewController()->layout()->model();
  // The side menu beside, whose "Switch organization" follows the form in the window's Tab chain.
  model.showPanel(panels::Panel::navigation());
  ASSERT_TRUE(eventually([&] {
    return list->isViewLoaded() && cards() == 2 && list->view()->isVisible() &&
           model.isPanelVisible(panels::Panel::navigation());
  }));
  QApplication::setActiveWindow(main.get());
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  test::AccessibleEventLog log;
  list->mainCollectionView->setFocus(Qt::TabFocusReason);
  const QString createCard = said(QAccessible::ListItem, localized("create_a_new_member_title") + " " +
                                                             localized("create_a_new_member_body"));
  ASSERT_TRUE(keyTo(createCard, Qt::Key_Down, 4)) << heard().toStdString();
  press(Qt::Key_Return);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    return (form = dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())));
  }));
  ASSERT_TRUE(eventually([&] { return heard() == said(QAccessible::Button, localized("title_add_member")); }))
      << heard().toStdString();
  for (int i = 0; i < 30 && !heard().startsWith(QString::number(int(QAccessible::RadioButton)) + " "); ++i) {
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::qWait(20);
  }
  press(Qt::Key_Down);
  press(Qt::Key_Space);
  ASSERT_TRUE(eventually([&] { return form->holdsUnsavedWork(); })) << "a role chosen by Space";
  EXPECT_FALSE(form->createMemberAdapter->validFormRelay().value().isSavable());

  press(Qt::Key_Escape);
  ui::AlertController* ask = nullptr;
  ASSERT_TRUE(eventually([&] { return (ask = dynamic_cast<ui::AlertController*>(form->presentedViewController())); }));
  ASSERT_TRUE(eventually([&] { return ask->view()->window() == QApplication::activeWindow(); }));
  std::vector<std::string> offered;
  for (const auto& a : ask->actions()) offered.push_back(a.title);
  EXPECT_EQ(offered, (std::vector<std::string>{localized("common_cancel"), localized("do_not_save")}));
  settledScreenshot(*ask->view()->window(), "new-member-leave-unsaved.png");
  ASSERT_TRUE(keyTo(said(QAccessible::Button, localized("do_not_save")))) << heard().toStdString();
  log.clear();
  press(Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return model.topViewController(panels::Panel::inspector()) != form || !form->view()->isVisible(); }));
  ASSERT_TRUE(eventually([&] { return main->isActiveWindow() && heard() == createCard; })) << heard().toStdString();
  QTest::qWait(300);
  QStringList told;
  for (const auto& t : log.focusEvents())
    // The list stands for its rows: told before its card, it is the same stop.
    if (t.window == main.get() && t.object != list->mainCollectionView.data())
      told << QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name);
  EXPECT_EQ(told.join(", "), createCard) << "heard once, on the card";
  settledScreenshot(*main, "new-member-left-back-on-its-card.png");
  main.reset();
}

// Escape on the invite sheet drops nothing typed without a word: with nothing typed it
// closes; over typed text it asks, offers to invite only what could be invited, and
// "Do not save" closes it with nothing sent.
TEST_F(MemberScreens, EscapeOnTheInviteSheetAsksBeforeDroppingWhatWasTyped) {
  openList();
  auto* form = openNewMemberForm();
  ASSERT_TRUE(form);
  struct Case {
    const char* name;
    const char* email;
    bool asks, offersInvite;
  };
  for (const Case& c : {Case{"", "", false, false}, Case{"Dee", "", true, false}, Case{"", "dee@", true, false},
                        Case{"Dee", "dee@example.org", true, true}}) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.email);
    auto* sheet = openInviteSheet(*form);
    ASSERT_TRUE(sheet);
    QWidget* sheetWindow = sheet->view()->window();
    QApplication::setActiveWindow(sheetWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheetWindow));
    QTest::keyClicks(sheet->invitedMemberName->field, c.name);
    QTest::keyClicks(sheet->invitedMemberEmail->field, c.email);
    QTest::keyClick(sheet->invitedMemberEmail->field, Qt::Key_Escape);
    if (!c.asks) {
      ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
      continue;
    }
    ui::AlertController* ask = nullptr;
    ASSERT_TRUE(eventually([&] { return (ask = dynamic_cast<ui::AlertController*>(sheet->presentedViewController())); }));
    EXPECT_EQ(ask->alertTitle(), localized("leaving_without_saving_title"));
    const bool invite = std::any_of(ask->actions().begin(), ask->actions().end(),
                                    [](const ui::AlertAction& a) { return a.title == localized("common_invite"); });
    EXPECT_EQ(invite, c.offersInvite);
    ASSERT_TRUE(ask->tapAction(localized("do_not_save")));
    ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  }
  EXPECT_TRUE(form->createMemberAdapter->form().memberEmail.empty()) << "nobody was invited";
}

// Closing the invite sheet's window (its title bar's button) goes as Escape does: with nothing
// typed it closes at once; over typed text it asks, Cancel keeps the sheet and what was typed,
// and "Do not save" closes it.
TEST_F(MemberScreens, ClosingTheInviteSheetsWindowAsksBeforeDroppingWhatWasTyped) {
  openList();
  auto* form = openNewMemberForm();
  ASSERT_TRUE(form);
  {
    SCOPED_TRACE("nothing typed");
    auto* sheet = openInviteSheet(*form);
    ASSERT_TRUE(sheet);
    sheet->view()->window()->close();
    ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  }
  auto* sheet = openInviteSheet(*form);
  ASSERT_TRUE(sheet);
  QWidget* sheetWindow = sheet->view()->window();
  QApplication::setActiveWindow(sheetWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheetWindow));
  QTest::keyClicks(sheet->invitedMemberName->field, "Dee");
  QTest::keyClicks(sheet->invitedMemberEmail->field, "dee@");
  const auto asked = [&] {
    ui::AlertController* ask = nullptr;
    EXPECT_TRUE(eventually([&] { return (ask = dynamic_cast<ui::AlertController*>(sheet->presentedViewController())); }))
        << "the typed invitation went without a word";
    return ask;
  };
  sheetWindow->close();
  ui::AlertController* ask = asked();
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->alertTitle(), localized("leaving_without_saving_title"));
  settledScreenshot(*ask->view()->window(), "invite-window-close-asks.png");
  sheetWindow->close();  // asked again while the question is up: one question
  QTest::qWait(50);
  EXPECT_EQ(sheet->presentedViewController(), ask);
  ASSERT_TRUE(ask->tapAction(localized("common_cancel")));
  ASSERT_TRUE(eventually([&] { return sheet->presentedViewController() == nullptr; }));
  EXPECT_EQ(form->presentedViewController() != nullptr, true) << "the sheet stays";
  EXPECT_TRUE(sheetWindow->isVisible());
  EXPECT_EQ(sheet->invitedMemberName->text(), "Dee");
  EXPECT_EQ(sheet->invitedMemberEmail->text(), "dee@");

  QCloseEvent byTheWindowManager;
  QCoreApplication::sendEvent(sheetWindow, &byTheWindowManager);
  ask = asked();
  ASSERT_TRUE(ask);
  ASSERT_TRUE(ask->tapAction(localized("do_not_save")));
  ASSERT_TRUE(eventually([&] { return form->presentedViewController() == nullptr; }));
  EXPECT_TRUE(form->createMemberAdapter->form().memberEmail.empty()) << "nobody was invited";
}

// A 955 x 700 window with the side menu open: the list, the member form
// beside it and the menu share the width; the form's Save and Close stay in
// the window and the members' names are whole.
TEST_F(MemberScreens, TheFormBesideTheListAndTheSideMenuFitsA955PixelWindow) {
  list = factory->members().makeManageMembersViewController();
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  auto main = mainWindowShowing(list, QSize(955, 700));
  auto& model = main->mainViewController()->layout()->model();
  ASSERT_TRUE(eventually([&] { return list->isViewLoaded() && cards() == 2; }));
  model.showPanel(panels::Panel::navigation());
  auto* create = dynamic_cast<CreateNewCCell*>(list->mainCollectionView->cellForItem({1, 0}));
  ASSERT_TRUE(create);
  click(create->createNewButtonContainer);
  CreateMemberViewController* form = nullptr;
  ASSERT_TRUE(eventually([&] {
    return (form = dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())));
  }));
  click(card("cy")->clickableArea);
  ASSERT_TRUE(eventually([&] { return form->createMemberAdapter->form().userId == "cy"; }));
  ASSERT_TRUE(eventually([&] {
    return model.isPanelVisible(panels::Panel::navigation()) && form->view()->isVisible() && list->view()->isVisible();
  }));
  settledScreenshot(*main, "members-form-955-side-menu.png");
  const QRect inside = main->rect();
  for (QPushButton* button : {form->macStyleBottomBar->primaryButton.data(), form->macStyleBottomBar->cancelButton.data()}) {
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    const QRect at(button->mapTo(main.get(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(inside.contains(at)) << button->text().toStdString() << " lies outside the window";
    EXPECT_TRUE(button->visibleRegion().boundingRect().size() == button->size())
        << button->text().toStdString() << " is cut";
  }
  for (const char* user : {"ada", "cy"}) {
    auto* shown = card(user);
    ASSERT_TRUE(shown && shown->memberName);
    const QString name = shown->memberName->text();
    EXPECT_FALSE(name.contains(QChar(0x2026)) || name.endsWith("...")) << name.toStdString();
    EXPECT_LE(shown->memberName->fontMetrics().horizontalAdvance(name), shown->memberName->width()) << name.toStdString();
  }
  main.reset();
}

TEST_F(MemberScreens, TheOrganisationActionsListEverybodyOnceAndAddNoneThere) {
  auto actions = factory->organizations().makeOrgActionsViewController();
  nav = std::make_shared<ui::NavigationController>(actions);
  window = std::make_unique<ui::Window>(nav);
  window->resize(900, 640);
  window->makeKeyAndVisible();
  ui::CollectionView* tiles = actions->mainCollectionView;
  ASSERT_TRUE(eventually([&] { return tiles->numberOfItems(0) == 4; }));
  QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->rectForItem({0, 3}).center());
  ASSERT_TRUE(eventually([&] { return dynamic_cast<ManageMembersViewController*>(nav->topViewController()); }));
  auto* members = static_cast<ManageMembersViewController*>(nav->topViewController());
  EXPECT_EQ(members->workflow, ViewWorkflow::viewEntity);
  ASSERT_TRUE(eventually([&] { return members->mainCollectionView->numberOfItems(0) == 3; })) << "Ada, Bob and Cy";
  EXPECT_EQ(members->mainCollectionView->numberOfItems(1), 0) << "members are added from a project";
  settledScreenshot(*window, "organisation-members.png");
}

// The window toolbar's add-new over the organisation's members (everybody, none added there): it
// says where members are added, with one OK that Return or a click answers, opens no form, and the
// keyboard comes back to the list.
TEST_F(MemberScreens, AddNewOverTheOrganisationsMembersSaysMembersAreAddedFromAProject) {
  auto actions = factory->organizations().makeOrgActionsViewController();
  auto main = mainWindowShowing(actions);
  auto& model = main->mainViewController()->layout()->model();
  ui::CollectionView* tiles = nullptr;
  ASSERT_TRUE(eventually([&] {
    tiles = actions->isViewLoaded() ? static_cast<ui::CollectionView*>(actions->mainCollectionView) : nullptr;
    return tiles && tiles->numberOfItems(0) == 4 && tiles->isVisible();
  }));
  QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->rectForItem({0, 3}).center());
  ManageMembersViewController* members = nullptr;
  ASSERT_TRUE(eventually([&] {
    members = dynamic_cast<ManageMembersViewController*>(model.topViewController(panels::Panel::center()));
    return members && members->mainCollectionView->numberOfItems(0) == 3 && members->view()->isVisible();
  }));
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  QToolButton* plus = nullptr;
  ASSERT_TRUE(eventually([&] {
    for (auto* b : main->findChildren<QToolButton*>())
      if (b->isVisible() && b->isEnabled() && b->defaultAction() && b->defaultAction()->text() == addNew) plus = b;
    return plus != nullptr;
  }));
  for (const bool byKeys : {false, true}) {
    SCOPED_TRACE(byKeys ? "Return" : "a click");
    members->mainCollectionView->setFocus(Qt::TabFocusReason);
    click(plus);
    ui::AlertController* said = nullptr;
    ASSERT_TRUE(eventually([&] { return (said = dynamic_cast<ui::AlertController*>(members->presentedViewController())); }));
    EXPECT_EQ(said->alertTitle().value_or(""), localized("title_add_member"));
    EXPECT_EQ(said->message().value_or(""), localized("invite_members_from_org_actions_description"));
    ASSERT_EQ(said->actions().size(), 1u);
    EXPECT_EQ(said->actions().front().title, localized("common_ok"));
    if (!byKeys) settledScreenshot(*said->view()->window(), "organisation-members-add-new.png");
    QPointer<QWidget> sheet = said->view()->window();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == sheet.data(); }));
    if (byKeys) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QPushButton* ok = nullptr;
      for (auto* b : sheet->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QString::fromStdString(localized("common_ok"))) ok = b;
      ASSERT_TRUE(ok);
      click(ok);
    }
    ASSERT_TRUE(eventually([&] { return members->presentedViewController() == nullptr; }));
    EXPECT_FALSE(model.topViewController(panels::Panel::inspector()) &&
                 dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())))
        << "no member form opens";
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    EXPECT_TRUE(eventually([&] {
      return QApplication::focusWidget() && members->view()->isAncestorOf(QApplication::focusWidget());
    })) << "the keyboard is back in the list";
  }
  main.reset();
}

TEST_F(MemberScreens, LeavingTheOrganisationsMembersTakesTheirFormOutOfTheInspector) {
  auto actions = factory->organizations().makeOrgActionsViewController();
  auto main = mainWindowShowing(actions);
  auto& model = main->mainViewController()->layout()->model();
  ui::CollectionView* tiles = nullptr;
  ASSERT_TRUE(eventually([&] {
    tiles = actions->isViewLoaded() ? static_cast<ui::CollectionView*>(actions->mainCollectionView) : nullptr;
    return tiles && tiles->numberOfItems(0) == 4 && tiles->isVisible();
  }));
  QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->rectForItem({0, 3}).center());
  ManageMembersViewController* members = nullptr;
  ASSERT_TRUE(eventually([&] {
    members = dynamic_cast<ManageMembersViewController*>(model.topViewController(panels::Panel::center()));
    return members && members->mainCollectionView->numberOfItems(0) == 3 && members->view()->isVisible();
  }));
  ProjectMemberCell* cy = nullptr;
  ASSERT_TRUE(eventually([&] {
    for (int i = 0; i < 3; ++i)
      if (auto* c = dynamic_cast<ProjectMemberCell*>(members->mainCollectionView->cellForItem({0, i}));
          c && c->viewModel && c->viewModel->userId == "cy")
        cy = c;
    return cy != nullptr;
  }));
  click(cy->clickableArea);
  ASSERT_TRUE(eventually([&] {
    return dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector())) != nullptr;
  }));
  // Back to the organisation's page, as the user goes: the window's "Go back".
  QAbstractButton* back = nullptr;
  ASSERT_TRUE(eventually([&] {
    back = nullptr;
    for (auto* b : main->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && b->text() == QString::fromStdString(localized("go_back"))) back = b;
    return back != nullptr;
  }));
  click(back);
  ASSERT_TRUE(eventually([&] { return model.topViewController(panels::Panel::center()) == actions.get(); }));
  EXPECT_TRUE(eventually([&] {
    return !model.isPanelVisible(panels::Panel::inspector()) ||
           !dynamic_cast<CreateMemberViewController*>(model.topViewController(panels::Panel::inspector()));
  })) << "a member's form stays beside the organisation's page";
  settledScreenshot(*main, "organisation-page-after-members.png");
  main.reset();
}

// A members' wiring over inputs of the test's own: its list adapters are new
// on every call over its one member providers and the inputs' scope; its
// member form takes the signed-in user's role in the organisation from the
// memberships given and asks for invitation services of its own; and the
// list, the form and the invite sheet open one another for as long as the
// wiring lives.
TEST(MemberWiringInputs, TheFormKnowsTheRoleTheInputsGiveAndTheScreensHoldTheWiringWeakly) {
  platform::rx::bindMainSchedulerToQt();
  test::WiringRecords records("member-inputs");
  int avatars = 0, mail = 0, texts = 0;
  MemberInputs in;
  in.genericScheduler = in.networkScheduler = test::now();
  in.networkQueue = records.networkQueue;
  in.database = records.reference;
  in.remoteSync = records.remoteSync;
  in.languages = &LanguageProviderImpl::shared();
  in.permissionDecoder = std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>());
  auto scope = std::make_shared<test::SettingsScope>();
  auto permissions = std::make_shared<test::SettingsPermissions>();
  in.listSettings = scope;
  in.listPermissions = permissions;
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  in.knownMemberships = [] {
    MembershipViewModel elsewhere;
    elsewhere.orgId = "o2";
    elsewhere.role = TavrineRole::owner;
    MembershipViewModel here;
    here.orgId = "o1";
    here.role = TavrineRole::developer;
    return std::vector<MembershipViewModel>{elsewhere, here};
  };
  in.makeAvatarGenerator = test::counting<AvatarGenerator>(avatars);
  in.makeEmailService = test::counting<EmailService>(mail);
  in.makeSmsService = test::counting<SmsService>(texts);
  auto wiring = std::make_shared<MemberWiring>(std::move(in));

  auto members = wiring->makeManageMembersAdapter();
  test::expectNewListAdapters(members, wiring->makeManageMembersAdapter(), wiring->projectMemberProvider2(),
                              {test::now(), test::now(), scope, permissions});
  EXPECT_EQ(members->orgMemberProvider, wiring->orgMemberProvider2());
  EXPECT_EQ(wiring->membershipProvider2(), wiring->membershipProvider2());
  EXPECT_NE(wiring->makeMembershipProvider2(), wiring->membershipProvider2());

  auto list = wiring->makeManageMembersViewController();
  mail = texts = 0;
  auto form = list->createMemberVCFactory();
  ASSERT_TRUE(form);
  EXPECT_EQ(mail, 1) << "the form's invitations by e-mail";
  EXPECT_EQ(texts, 1) << "and by text message";
  auto org = OrganizationViewModel::initEmpty();
  org.id = "o1";
  form->createMemberAdapter->setCurrentOrg(org);
  form->createMemberAdapter->loadSignedInUserContext();
  EXPECT_EQ(form->createMemberAdapter->fixedSignedInUsersRole(), TavrineRole::developer);
  auto invite = form->inviteNewMemberVCFactory();
  ASSERT_TRUE(invite);
  EXPECT_TRUE(invite->countryCodeSelectionVCFactory());
  EXPECT_TRUE(invite->orgMembersVCFactory());
  wiring.reset();
  EXPECT_FALSE(list->createMemberVCFactory()) << "the list holds its wiring weakly";
  EXPECT_FALSE(form->inviteNewMemberVCFactory());
  EXPECT_FALSE(invite->orgMembersVCFactory());
}

}  // namespace member_screens
}  // namespace tavrine
