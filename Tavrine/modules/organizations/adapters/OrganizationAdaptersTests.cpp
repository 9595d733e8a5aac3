/*
 * Checks the switcher, the create form and the settings form through their public methods and
 * relays. Everything runs on the immediate scheduler, so loading, saving and callbacks have
 * finished when the triggering call returns and expectations can follow directly. A test usually
 * sets the settings or organisations first, attaches recorders, binds the adapter, and then acts
 * as the screen would. Saves, customer requests and selections share one log where their order
 * matters.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/organizations/adapters/OrganizationAdaptersTestSupport.h"
#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/adapters/OrgSwitcherAdapter.h"
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace organization_adapters_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

using namespace orgtest;

// The framework builds a new fixture for each test, so no state carries over. Members are
// initialised in the order of declaration: organizations must stay above customers, which takes
// its log.
struct Fixture : ::testing::Test {
  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Organizations> organizations = std::make_shared<Organizations>();
  std::shared_ptr<Customers> customers = std::make_shared<Customers>(organizations->log);
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::shared_ptr<const PhoneNumberPresenter> phones = std::make_shared<PhoneNumberPresenterImpl>();
  std::vector<OrganizationViewModel> selected;
  std::vector<std::vector<OrganizationViewModel>> allStored;
  // Writes to the same log as the saves, so a test can see that selecting comes after saving. It
  // captures the fixture, which therefore has to outlive the calls of the adapters.
  std::function<void(const OrganizationViewModel&)> select = [this](const OrganizationViewModel& o) {
    organizations->log->push_back("select " + o.name);
    selected.push_back(o);
  };
};

// ---- the switcher

struct SwitcherTest : Fixture {
  // Built after the Fixture base, whose members it uses. The second store callback keeps each full
  // list it is given, so allStored also shows how often the list was stored.
  std::shared_ptr<OrgSwitcherAdapter> adapter = std::make_shared<OrgSwitcherAdapter>(
      now, now, organizations, settings, resolver,
      OrganizationSelectionStore{select, [this](const std::vector<OrganizationViewModel>& all) { allStored.push_back(all); }},
      std::make_shared<TextHighlighterImpl>(), phones);
  std::vector<std::string> names(const std::vector<OrganizationViewModel>& list) const {
    std::vector<std::string> out;
    for (const auto& o : list) out.push_back(OrgSwitcherAdapter::displayedName(o));
    return out;
  }
};

// Creation is offered when no listed organisation was created by the signed-in user, which
// includes the empty list.
TEST_F(SwitcherTest, LoadsTheUsersOrganisationsOnceAndOffersCreationOnlyWithoutAnOwnOne) {
  Recorded<bool> canAdd(adapter->canUserAddAnotherOrg.asObservable());
  // Set before bind(), so the first list the adapter sees is this one. The subject's initial empty
  // list would otherwise add a leading `true` to canAdd.
  organizations->ofUser.onNext({organization("o1", "Acme"), organization("o2", "Beta", "u1")});
  settings->hasSelectedProject = false;  // the list does not wait for one
  adapter->bind();
  EXPECT_EQ(organizations->askedFor, std::vector<std::string>{"u1"});
  EXPECT_EQ(adapter->signedInUserNameRelay.value(), "ann@example.com");
  EXPECT_EQ(names(adapter->filteredEntityList), (std::vector<std::string>{"Acme", "Beta"}));
  // One delivery leads to one store call with the complete list, not one call per organisation.
  ASSERT_EQ(allStored.size(), 1u);
  EXPECT_EQ(allStored[0].size(), 2u);

  organizations->ofUser.onNext({organization("o1", "Acme")});
  organizations->ofUser.onNext({});
  // One value per delivery: false because "u1" created Beta, true once just Acme by "x" is left,
  // and true again for the empty list.
  EXPECT_EQ(canAdd.values, (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(adapter->items(OrgSwitcherSection::orgList).empty());
}

// The cases fix the precedence: a guest is labelled as such even with an email, a blank email
// gives way to the phone number, and an email wins over a phone number.
TEST_F(SwitcherTest, ContactLabelOfTheFootnote) {
  struct Case {
    UserViewModel user;
    std::string label;
  } cases[] = {
      {user("u1", "ann@example.com", "", true), localized("title_guest_user")},
      {user("u1", "  ", "+44|~|7911123456"), phones->presentablePhoneNumber("+44|~|7911123456")},
      {user("u1", "ann@example.com", "+44|~|7911123456"), "ann@example.com"},
  };
  for (const auto& c : cases) {
    settings->signedIn.accept(c.user);
    // A new adapter is needed per case, because loading uses the first signed-in user it sees. The
    // null highlighter is enough here since no search is made.
    auto fresh = std::make_shared<OrgSwitcherAdapter>(now, now, organizations, settings, resolver,
                                                      OrganizationSelectionStore{}, nullptr, phones);
    fresh->bind();
    EXPECT_EQ(fresh->signedInUserNameRelay.value(), c.label);
    // Guards against a case that passes merely because the expected and the actual label are both
    // empty.
    EXPECT_NE(c.label, "");
  }
}

// Covers the search mode: what a text matches, what a new delivery does meanwhile, and which list
// a tapped row refers to.
TEST_F(SwitcherTest, SearchKeepsItsRowsUntilTheNextTextAndATapTakesTheVisibleRow) {
  Recorded<OrganizationViewModel> chosen(adapter->didSelectOrg.asObservable());
  organizations->ofUser.onNext({organization("o1", "Acme Tools"), organization("o2", "beta works"),
                                organization("o3", "Gamma")});
  adapter->bind();

  // Surrounding blanks are trimmed and case is ignored, so this text finds "beta works".
  adapter->applyWithSearchQuery("  BETA\t");
  EXPECT_EQ(names(adapter->filteredEntityList), std::vector<std::string>{"beta works"});
  EXPECT_FALSE(adapter->filteredEntityList[0].highlightedText.runs.empty());
  // One matching word is enough, and the results keep the order of the list rather than that of
  // the words: Acme Tools comes before Gamma.
  adapter->applyWithSearchQuery("gamma acme");
  EXPECT_EQ(names(adapter->filteredEntityList), (std::vector<std::string>{"Acme Tools", "Gamma"}));
  adapter->applyWithSearchQuery("acme  zzz");  // two spaces: an empty word matches nothing
  EXPECT_EQ(adapter->filteredEntityList.size(), 1u);

  // The delivery no longer contains "o1", yet the visible row stays; the new list takes effect
  // with the next search text.
  organizations->ofUser.onNext({organization("o4", "Delta"), organization("o3", "Gamma")});
  EXPECT_EQ(adapter->filteredEntityList[0].id, "o1");  // unchanged while searching

  // Searches the newly delivered list and leaves Gamma as the only row. Row 0 of the full list
  // would be Delta, so getting "o3" shows that the tap is resolved against the visible rows.
  adapter->applyWithSearchQuery("gam");
  adapter->selectOrganization({0, 0});
  ASSERT_EQ(chosen.values.size(), 1u);
  EXPECT_EQ(chosen.values[0].id, "o3");
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].id, "o3");

  // An empty text ends the search and brings back the full, latest list.
  adapter->applyWithSearchQuery("");
  EXPECT_EQ(names(adapter->filteredEntityList), (std::vector<std::string>{"Delta", "Gamma"}));
  // Row 5 lies beyond the two visible rows; the tap is ignored and the count of published choices
  // stays at one.
  adapter->selectOrganization({0, 5});
  EXPECT_EQ(chosen.values.size(), 1u);
}

// The remembered id is set before bind(), because loading turns it into an index path: "o2" is
// second by name, hence section 0, row 1. The selection itself is published once in total, after
// the view reports its restoration.
TEST_F(SwitcherTest, ThePreviouslySelectedOrganisationIsMarkedOnceLoaded) {
  Recorded<CellSelection> selections(adapter->selectionSubject.asObservable());
  adapter->previouslySelectedEntityIds = {"o2"};
  organizations->ofUser.onNext({organization("o1", "Acme"), organization("o2", "Beta")});
  adapter->bind();
  EXPECT_EQ(adapter->indexPathsToRestoreSelections, (std::set<ui::IndexPath>{{0, 1}}));
  adapter->viewRestorationRelay.accept(true);
  ASSERT_EQ(selections.values.size(), 1u);
  EXPECT_EQ(selections.values[0].indexPath, (ui::IndexPath{0, 1}));
  EXPECT_TRUE(selections.values[0].selected);
}

// ---- the create-organisation form

struct CreateTest : Fixture {
  std::shared_ptr<CreateOrgAdapter> form = std::make_shared<CreateOrgAdapter>(
      now, now, resolver, settings, ids, organizations, phones, customers, select);
  // Returns the first item of a section, or nothing when the section is empty. T has to be the
  // type the section really holds, since the result of as<T>() is dereferenced without a check.
  template <class T>
  std::optional<T> row(CreateOrgSection section) {
    auto list = form->items(section);
    if (list.empty()) return std::nullopt;
    return *list.front().as<T>();
  }
};

// During account setup a guest gets a plain explanation, while a user with contact data gets one
// with a tappable "learn more" part.
TEST_F(CreateTest, TheExplanationDuringAccountSetupDependsOnTheUser) {
  form->bindForm();
  EXPECT_FALSE(row<FooterViewModel>(CreateOrgSection::createOrgExplanation));  // not from the switcher
  form->setWorkflow(ViewWorkflow::accountSetup);

  settings->signedIn.accept(user("u1", "", "", true));
  auto guest = row<FooterViewModel>(CreateOrgSection::createOrgExplanation);
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->callout, localized("why_create_an_organization_for_anonymous_user"));
  EXPECT_FALSE(guest->clickableCallout);

  Recorded<InfoAlert> alerts(form->infoAlert.asObservable());
  settings->signedIn.accept(user("u1", "ann@example.com"));
  auto member = row<FooterViewModel>(CreateOrgSection::createOrgExplanation);
  ASSERT_TRUE(member && member->clickableCallout);
  EXPECT_NE(member->clickableCallout->string.find(localized("common_learn_more")), std::string::npos);
  form->didTapOnCallout(*member);
  // The same row is tapped again after the account changed. The second alert names the phone
  // number, so its text comes from the current user and not from the row; the blank email counts
  // as missing.
  settings->signedIn.accept(user("u1", " ", "+44|~|7911123456"));
  form->didTapOnCallout(*member);
  ASSERT_EQ(alerts.values.size(), 2u);
  EXPECT_EQ(alerts.values[0].title, localized("common_learn_more"));
  EXPECT_NE(alerts.values[0].message.find("ann@example.com"), std::string::npos);
  EXPECT_NE(alerts.values[1].message.find(phones->presentablePhoneNumber("+44|~|7911123456")), std::string::npos);
}

// In this workflow the form builds the organisation and publishes it in the payload; saving is
// left to the receiver, so the provider records nothing.
TEST_F(CreateTest, FromTheSwitcherTheTrimmedOrganisationIsHandedBackUnsaved) {
  Recorded<EntityPayload> payloads(form->entityModificationRelay.asObservable());
  form->setWorkflow(ViewWorkflow::selectEntity);
  form->bindForm();
  EXPECT_FALSE(row<EntitySaveViewModel>(CreateOrgSection::saveOrg));  // never on the desktop
  // Blanks alone do not make a name, whereas the padded "  Acme  " is accepted and is trimmed to
  // "Acme" when the entity is built.
  form->didChangeName("   ", TextFieldPurpose::name);
  EXPECT_FALSE(form->validFormRelay().value().isFormValid);
  form->didChangeName("  Acme  ", TextFieldPurpose::name);
  EXPECT_TRUE(form->validFormRelay().value().isFormValid);
  // The save row is absent on the desktop, so the flag is cleared before the row is read and
  // dereferenced.
  form->runningInMac = false;
  EXPECT_TRUE(row<EntitySaveViewModel>(CreateOrgSection::saveOrg)->isSaveEnabled);

  form->didRequestToCreateOrUpdate();
  ASSERT_EQ(payloads.values.size(), 1u);
  const auto* built = payloads.values[0].first<OrganizationViewModel>();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->name, "Acme");
  EXPECT_EQ(built->id, "org1");
  // Equal dates mean that a new organisation takes a single timestamp for both.
  EXPECT_EQ(built->creationDate, built->modifiedDate);
  EXPECT_EQ(built->createdBy, "u1");
  EXPECT_EQ(payloads.values[0].wizardStep, WizardStep::notAStep);
  EXPECT_TRUE(organizations->saved.empty());
}

// The customer is requested before the save, so the first write already carries "cus_1". The
// payload then has no data and just reports the finished wizard step.
TEST_F(CreateTest, AccountSetupSavesWithTheCustomerAndSelectsTheOrganisation) {
  Recorded<EntityPayload> payloads(form->entityModificationRelay.asObservable());
  Recorded<LoadingMessage> hud(form->loadingIndicator.asObservable());
  form->setWorkflow(ViewWorkflow::accountSetup);
  form->bindForm();
  form->didChangeName("Acme", TextFieldPurpose::name);
  form->didRequestToCreateOrUpdate();
  ASSERT_EQ(organizations->saved.size(), 1u);
  EXPECT_EQ(organizations->saved[0].stripeCustomerId, "cus_1");
  EXPECT_EQ(organizations->saved[0].creationDate, organizations->saved[0].modifiedDate);
  ASSERT_EQ(selected.size(), 1u);
  ASSERT_EQ(payloads.values.size(), 1u);
  EXPECT_TRUE(payloads.values[0].data.empty());
  EXPECT_EQ(payloads.values[0].wizardStep, WizardStep::createOrganization);
  // Success leaves the indicator on "loading"; the form does not publish a hide of its own here.
  EXPECT_EQ(hud.values, std::vector<LoadingMessage>{LoadingMessage::loading});

  // A failing customer request does not stop the save. The organisation is written with an empty
  // customer id, so the one from the first attempt is not reused either.
  customers->fail = true;
  form->didRequestToCreateOrUpdate();
  ASSERT_EQ(organizations->saved.size(), 2u);
  EXPECT_EQ(organizations->saved[1].stripeCustomerId, "");
}

// Requests the save twice to show that a failure leaves the form usable: the name is kept, nothing
// is selected, and each attempt reports its own error.
TEST_F(CreateTest, AFailedSaveHidesTheProgressShowsTheErrorAndKeepsTheInput) {
  Recorded<LoadingMessage> hud(form->loadingIndicator.asObservable());
  Recorded<std::exception_ptr> errors(form->errorAlert.asObservable());
  organizations->failSaves = true;
  form->setWorkflow(ViewWorkflow::accountSetup);
  form->bindForm();
  form->didChangeName("Acme", TextFieldPurpose::name);
  form->didRequestToCreateOrUpdate();
  form->didRequestToCreateOrUpdate();
  EXPECT_EQ(hud.values.back(), LoadingMessage::hide);
  EXPECT_EQ(errors.values.size(), 2u);
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(form->formOrgName(), "Acme");
  ASSERT_EQ(organizations->saved.size(), 2u);
  // Each attempt takes a new id, "org1" and then "org2"; both are recorded although the saves
  // failed.
  EXPECT_NE(organizations->saved[0].id, organizations->saved[1].id);
}

// ---- the organisation settings form

struct UpdateTest : Fixture {
  // The logger is null, so the tests also run the failure path without logging. `debug` decides
  // whether the payment id row exists.
  std::shared_ptr<UpdateOrgAdapter> makeForm(bool debug) {
    return std::make_shared<UpdateOrgAdapter>(now, now, resolver, settings, ids, organizations, customers, nullptr,
                                              select, debug);
  }
  std::shared_ptr<UpdateOrgAdapter> form = makeForm(false);
  std::vector<std::string>& log = *organizations->log;
};

// The organisation is accepted before bindForm(), which fills the fields from it. The payment id
// shows up in debug builds only, as a row that cannot be edited.
TEST_F(UpdateTest, FilledFromTheSelectedOrganisationAndThePaymentIdIsNeverTyped) {
  auto stored = organization("o1", "Acme");
  stored.stripeCustomerId = "cus_9";
  stored.tagsHaveColors = false;
  settings->org.accept(stored);
  form->bindForm();
  EXPECT_EQ(form->formOrgName(), "Acme");
  EXPECT_FALSE(form->formTagsHaveColors());
  EXPECT_EQ(form->transactionMode(), TransactionMode::update);
  EXPECT_TRUE(form->items(UpdateOrgSection::stripeCustomerId).empty());

  auto debug = makeForm(true);
  debug->bindForm();
  auto rows = debug->items(UpdateOrgSection::stripeCustomerId);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].as<TextEntryViewModel>()->text, "cus_9");
  EXPECT_FALSE(rows[0].as<TextEntryViewModel>()->userInteractionEnabled);
  // Text sent with the payment id's identifier is dropped, so the built entity keeps "cus_9" even
  // if the screen were to report typing there.
  debug->didChangeText("cus_typed", UpdateOrgAdapter::stripeCustomerIdIdentifier);
  EXPECT_EQ(debug->buildEntity(false).stripeCustomerId, "cus_9");
}

// Both the empty text and one made of a space, a newline and a tab are invalid; a single letter is
// enough to allow saving.
TEST_F(UpdateTest, BlankNamesCannotBeSaved) {
  form->bindForm();
  for (const char* name : {"", " \n\t"}) {
    form->didChangeText(name, UpdateOrgAdapter::orgNameIdentifier);
    EXPECT_FALSE(form->validFormRelay().value().isFormValid) << name;
  }
  form->didChangeText("A", UpdateOrgAdapter::orgNameIdentifier);
  EXPECT_TRUE(form->validFormRelay().value().isFormValid);
}

// Without a rename no customer is requested and no progress is shown: the log holds just the save
// and the selection. The address, which has no field in the form, has to survive from the stored
// organisation.
TEST_F(UpdateTest, AnUnchangedNameIsWrittenAtOnceKeepingTheStoredAddress) {
  auto stored = organization("o1", "Acme");
  stored.address = AddressViewModel{};
  stored.address->label = "HQ";
  settings->org.accept(stored);
  Recorded<bool> dismiss(form->didRequestToDismissView.asObservable());
  Recorded<LoadingMessage> hud(form->loadingIndicator.asObservable());
  form->bindForm();
  // The adapter looks at the id alone to find the switch, so the other members can be arbitrary.
  form->didToggleSwitch(false, SwitchViewModel{UpdateOrgAdapter::countriesSwitchId, "", true, "", {}});
  form->didRequestToCreateOrUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"save Acme", "select Acme"}));
  ASSERT_TRUE(organizations->saved[0].address);
  EXPECT_EQ(organizations->saved[0].address->label, "HQ");
  EXPECT_FALSE(organizations->saved[0].automaticallyAddCountries);
  EXPECT_EQ(organizations->saved[0].creationDate, stored.creationDate);
  EXPECT_EQ(dismiss.values.size(), 1u);
  EXPECT_TRUE(hud.values.empty());
}

// The blanks of " Acme " make it differ from "Acme", and they are written as typed. In the log
// they appear as doubled spaces: "name " followed by " Acme " gives "name  Acme ".
TEST_F(UpdateTest, ARenameIsReportedFirstThenTheCustomerThenTheWriteEvenWhenTheCustomerFails) {
  auto stored = organization("o1", "Acme");
  stored.stripeCustomerId = "cus_9";
  settings->org.accept(stored);
  form->didChangeOrgNameRelay.asObservable().subscribe([this](const std::string& n) { log.push_back("name " + n); });
  Recorded<bool> dismiss(form->didRequestToDismissView.asObservable());
  form->bindForm();
  form->didChangeText(" Acme ", UpdateOrgAdapter::orgNameIdentifier);  // blanks count as a change
  customers->fail = true;
  form->didRequestToCreateOrUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"name  Acme ", "customer  Acme  cus_9", "save  Acme ", "select  Acme "}));
  EXPECT_EQ(dismiss.values.size(), 1u);
}

// The stored organisation has no customer id, so the rename goes straight to the write. When that
// fails, nothing is selected and the form stays open with one error.
TEST_F(UpdateTest, ARenameWithoutACustomerAsksForNoneAndAFailedWriteIsShown) {
  settings->org.accept(organization("o1", "Acme"));
  organizations->failSaves = true;
  Recorded<std::exception_ptr> errors(form->errorAlert.asObservable());
  Recorded<bool> dismiss(form->didRequestToDismissView.asObservable());
  form->bindForm();
  form->didChangeText("Acme 2", UpdateOrgAdapter::orgNameIdentifier);
  form->didRequestToCreateOrUpdate();
  EXPECT_EQ(log, std::vector<std::string>{"save Acme 2"});
  EXPECT_EQ(errors.values.size(), 1u);
  EXPECT_TRUE(dismiss.values.empty());
  EXPECT_TRUE(selected.empty());
}

}  // namespace organization_adapters_tests
}  // namespace tavrine
