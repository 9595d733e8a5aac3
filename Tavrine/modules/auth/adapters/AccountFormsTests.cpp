/*
 * Runs the account adapters against an embedded identity service and a test document store, joined
 * by a real authenticator and real user providers. A typical test fills the form relays,
 * subscribes to a result relay, starts the action, takes the first answer and then reads the
 * stored record back. Work runs on other queues, so a test either blocks on an event or polls with
 * test::eventually. The fixture owns the whole set-up and drains that work before it goes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/adapters/UpdateUserAdapter.h"
#include "Tavrine/modules/auth/adapters/SignInAdapter.h"
#include "Tavrine/modules/auth/adapters/SignUpAdapter.h"
#include "Tavrine/modules/auth/adapters/ResetPasswordAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyEmailAdapter.h"
#include "Tavrine/modules/auth/adapters/VerifyPhoneAdapter.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/identity/FederatedIdentityVerifier.h"
#include "platform/identity/User.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {

// Compiled once, in the auth library.
extern template class AuthenticatorImpl<AuthTypes>;

namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using Kind = platform::identity::OutboxMessage::Kind;
using UserOutcome = std::pair<std::optional<UserViewModel>, std::exception_ptr>;

// Hands out predictable ids. The counter goes up before it is printed, so the first id of a test
// is newUserRecordId00001, which the sign-up test expects. The counter is atomic, so calls from
// different queues still get different ids.
class Ids : public EntityIdGenerator {
 public:
  std::string newDocumentId() override {
    char id[32];
    std::snprintf(id, sizeof id, "newUserRecordId%05d", ++next_);
    return id;
  }

 private:
  std::atomic<int> next_{0};
};

// Drops the user details the authenticator hands over, so nothing of one sign-in is kept here for
// a later one.
class NoDetails : public AuthenticatedUserDetailsStore {
 public:
  void saveAuthenticatedUserDetails(const std::optional<AuthenticatedUserDetails>&) override {}
};

// Refuses the next `failures` record writes of the user's own.
class FlakyUsers : public UserProvider {
 public:
  using UserProvider::UserProvider;
  std::atomic<int> failures{0};
  platform::rx::Single<UserViewModel> saveOwnRecord(const UserViewModel& user) override {
    // fetch_sub returns the value from before the subtraction: with failures = 1 the first call
    // sees 1 and is refused, the second sees 0 and goes through. The counter keeps falling below
    // zero after that, so a test should assign it and not add to it.
    if (failures.fetch_sub(1) > 0) {
      return platform::rx::Single<UserViewModel>::error(
          std::make_exception_ptr(TavrineError::cannotCreateOrUpdateUser("offline")));
    }
    return UserProvider::saveOwnRecord(user);
  }
};

// Accepts whatever credential it is given and answers with one fixed identity. The mixed-case
// address and the four-word name exercise address matching and name splitting.
class Octocat : public platform::identity::FederatedIdentityVerifier {
 public:
  platform::identity::FederatedIdentity verify(const platform::identity::Credential&) override {
    return {"subject-7", "Octo@Example.com", true, "Ada King Lovelace Byron"};
  }
};

platform::identity::EmbeddedIdentityOptions withGithub() {
  platform::identity::EmbeddedIdentityOptions options;
  // The key has to equal the provider id in the test's federated credential, or this verifier is
  // not the one asked.
  options.federatedVerifiers["github.com"] = std::make_shared<Octocat>();
  return options;
}

// Members are initialised from top to bottom and several use those above them: auth needs f,
// client needs backend, and the two user providers need usersRef and batches. Keep this order when
// adding a field.
class AccountForms : public ::testing::Test {
 protected:
  platform::identity::test::ServiceFixture f{withGithub()};
  std::shared_ptr<platform::identity::Auth> auth =
      platform::identity::test::makeClient(f, std::make_shared<platform::prefs::InMemoryKeychain>());
  test::Backend backend;
  test::Client client = backend.client("member");
  std::shared_ptr<const TavrineDataReference> usersRef = client.topLevel("users");
  std::shared_ptr<UserBatchCreator> batches = std::make_shared<UserBatchCreator>(10);
  std::shared_ptr<FlakyUsers> users =
      std::make_shared<FlakyUsers>(usersRef, client.networkQueue, client.networkScheduler, batches);
  // Works on the same users collection as `users`, so a record written through one provider can be
  // read through the other.
  std::shared_ptr<UserProvider2> users2 = std::make_shared<UserProvider2>(
      client.networkQueue, client.networkScheduler, usersRef, std::make_shared<test::FakeRemoteSync>(), batches);
  std::shared_ptr<OnboardingState> onboarding = std::make_shared<OnboardingState>();
  // A serial queue apart from the network one. Form validation is delivered here, so a test that
  // relies on a relay change to trigger it has to wait.
  platform::rx::SchedulerPtr generic =
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.queue.generic"));
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::shared_ptr<AppAuthenticatorImpl> authenticator;

  void SetUp() override {
    authenticator = AppAuthenticatorImpl::make(
        auth, std::make_shared<platform::identity::PhoneAuthProvider>(auth), users, client.networkScheduler,
        std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()), onboarding,
        client.networkQueue, std::make_shared<NoDetails>(), nullptr, std::make_shared<platform::cloud::AnalyticsRecorder>());
  }
  // Lets the session work started by a test run out before the fixture goes.
  void TearDown() override {
    // The weak pointer shows when the last callback or adapter has let go of the authenticator. A
    // test must therefore leave no lasting owner behind, or the loop below does not end.
    std::weak_ptr<AppAuthenticatorImpl> gone = authenticator;
    authenticator.reset();
    for (int quiet = 0; quiet < 3;) {
      client.networkQueue->sync([] {});
      auth->waitUntilIdle();
      // An expired pointer stays expired, so this counts three more rounds of draining both the
      // network queue and the identity service. Work that one round queues on the other side is
      // picked up by the next.
      quiet = gone.expired() ? quiet + 1 : 0;
    }
  }

  // Sign-up writes through `users`, so the refusals set in `failures` apply to it.
  std::shared_ptr<SignUpAdapter> signUpForm() {
    return std::make_shared<SignUpAdapter>(generic, client.networkScheduler, ids, authenticator, users,
                                           std::make_shared<PasswordValidatorImpl>());
  }
  // Sign-in writes through users2, which knows nothing of the refusals set in `failures`.
  std::shared_ptr<SignInAdapter> signInForm() {
    return std::make_shared<SignInAdapter>(generic, client.networkScheduler, ids, authenticator, users2);
  }
  void put(const std::string& id, Map fields) {
    // emplace keeps a key that is already there, so a test may pass its own id or isDeleted. The
    // wait at the end makes the record visible to the lookups that follow.
    fields.emplace("id", id);
    fields.emplace("isDeleted", false);
    usersRef->document(id).setData(std::move(fields));
    test::waitForPendingWrites(*client.db);
  }
  // Turns the callback read into a blocking one. Pending writes are flushed first because the read
  // goes to the cache, and a document that does not exist comes back as an empty map.
  Map stored(const std::string& id) {
    test::waitForPendingWrites(*client.db);
    std::promise<Map> read;
    usersRef->document(id).getDocument(platform::docdb::Source::Cache,
                                       [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                         read.set_value(s.exists() ? s.dataCopy() : Map{});
                                       });
    // The callback refers to the local promise, so the function must not return before the value
    // has arrived.
    return read.get_future().get();
  }
  // Searches by account id, not by document id, and so shows which record the account is tied to
  // at the moment.
  std::optional<UserViewModel> recordOf(const std::string& uid) { return test::await(users2->fetchUser(uid)); }

  template <class T>
  static T first(test::Events<T>& events) {
    EXPECT_TRUE(events.waitForValues(1));
    // This is the oldest value and not the latest, so a test that repeats an action opens a new
    // Events object for it.
    return events.values().at(0);
  }
  UserOutcome signUp(SignUpAdapter& form, const std::string& email, const std::string& password = "correct horse") {
    form.firstNameRelay.accept("Ada");
    form.lastNameRelay.accept("Lovelace");
    form.emailAddressRelay.accept(email);
    form.passwordRelay.accept(password);
    form.tosAcceptanceRelay.accept(true);
    // The subscription has to be open before the action starts, or a quick outcome could be
    // missed.
    test::Events<UserOutcome> outcome(form.signupResultRelay.asObservable());
    form.signUpWithEmail();
    return first(outcome);
  }
};

// Runs the form rules as a table, one row per rule or limit, then checks what signUpInfo makes of
// a typed address.
TEST_F(AccountForms, SignUpValidation) {
  auto form = signUpForm();
  struct Case {
    const char* name;
    SignUpMethod method;
    std::string first, last, email, password, code, phone;
    bool tos;
    bool valid;
  };
  // The password limit lies between the first two rows: eight characters pass, seven do not. The
  // accented password is four pairs of "e" and a combining accent plus "ab", which is ten code
  // points but six perceived characters, so it is refused. An address may follow other text, but
  // needs a dot after the at sign. The phone row with a blank dialing code fails although its
  // number is filled in.
  const std::vector<Case> cases = {
      {"complete", SignUpMethod::email, "Ada", "L", "ada@example.com", "12345678", "", "", true, true},
      {"seven characters", SignUpMethod::email, "Ada", "L", "ada@example.com", "1234567", "", "", true, false},
      {"eight perceived characters", SignUpMethod::email, "Ada", "L", "a@b.cd", "e\u0301e\u0301e\u0301e\u0301ab", "",
       "", true, false},
      {"address after a word", SignUpMethod::email, "Ada", "L", "mail ada@example.com", "12345678", "", "", true, true},
      {"no dot after the at", SignUpMethod::email, "Ada", "L", "ada@example", "12345678", "", "", true, false},
      {"terms not accepted", SignUpMethod::email, "Ada", "L", "ada@example.com", "12345678", "", "", false, false},
      {"blank family name", SignUpMethod::email, "Ada", "  ", "ada@example.com", "12345678", "", "", true, false},
      {"guest", SignUpMethod::anonymous, "Ada", "L", "", "", "", "", true, true},
      {"phone without code", SignUpMethod::phone, "Ada", "L", "", "", " ", "5551234567", true, false},
      {"phone", SignUpMethod::phone, "Ada", "L", "", "", "+1", "5551234567", true, true},
  };
  // Every relay is set in each round, even those the method does not use, so no value from the row
  // before can decide the result.
  for (const auto& c : cases) {
    form->signupMethodRelay.accept(c.method);
    form->firstNameRelay.accept(c.first);
    form->lastNameRelay.accept(c.last);
    form->emailAddressRelay.accept(c.email);
    form->passwordRelay.accept(c.password);
    form->dialingCodeWithPrefixRelay.accept(c.code);
    form->phoneNumberRelay.accept(c.phone);
    form->tosAcceptanceRelay.accept(c.tos);
    // Calling it directly gives the result for these values at once, without waiting for the relay
    // subscriptions.
    form->validateForm();
    EXPECT_EQ(form->validFormRelay().value().isFormValid, c.valid) << c.name;
  }
  form->signupMethodRelay.accept(SignUpMethod::email);
  form->emailAddressRelay.accept("  Ada@Example.COM ");
  EXPECT_EQ(form->signUpInfo().emailAddress, "ada@example.com");
  EXPECT_TRUE(form->signUpInfo().isNewUser);
}

TEST_F(AccountForms, SignUpWritesItsOwnRecordEvenWhenAnInvitationWaitsForTheAddress) {
  // An invitation still open: it carries an address, and its firebaseUserId is empty because no
  // account has taken it.
  put("invitedPlaceholder01", {{"email", "ada@example.com"}, {"firstName", "Invited"}, {"firebaseUserId", ""}});
  auto form = signUpForm();
  const auto [user, error] = signUp(*form, "Ada@Example.com");
  ASSERT_FALSE(error);
  ASSERT_TRUE(user);
  // The first id of the generator proves that a new record was made and the invitation's id was
  // not reused.
  EXPECT_EQ(user->id, "newUserRecordId00001");
  EXPECT_EQ(user->email, "ada@example.com");
  EXPECT_EQ(user->firebaseUserId, auth->currentUser()->uid());
  // Both dates must come from one reading of the clock, since two readings could differ.
  EXPECT_EQ(user->tosAcceptDate, user->creationDate);
  EXPECT_EQ(user->createdBy, user->id);
  EXPECT_EQ(stored(user->id).at("firstName"), Value("Ada"));
  // The unverified address does not claim the invited person's record.
  EXPECT_EQ(stored("invitedPlaceholder01").at("firebaseUserId"), Value(""));
}

TEST_F(AccountForms, ACommonPasswordCreatesNoAccount) {
  auto form = signUpForm();
  // "password" has eight characters and so passes the length rule; it is the list of common
  // passwords that refuses it.
  const auto [user, error] = signUp(*form, "ada@example.com", "password");
  EXPECT_FALSE(user);
  ASSERT_TRUE(error);
  EXPECT_TRUE(platform::rx::errorIs<TavrineError>(error));
  // No current user means the list was consulted before the identity service was asked to create
  // an account.
  EXPECT_EQ(auth->currentUser(), nullptr);
  // Letter case matters: "PASSWORD" is not on the list.
  EXPECT_TRUE(test::await(std::make_shared<PasswordValidatorImpl>()->rejectCommonPassword("PASSWORD")));
  // Built with nullptr, the validator lets the same word through.
  EXPECT_TRUE(test::await(std::make_shared<PasswordValidatorImpl>(nullptr)->rejectCommonPassword("password")));
}

TEST_F(AccountForms, ARecordLostAtSignUpIsWrittenAtTheNextSignIn) {
  // One refusal is enough to lose the record at sign-up: the account is created first, then its
  // record write fails.
  users->failures = 1;
  auto form = signUpForm();
  const auto [user, error] = signUp(*form, "ada@example.com");
  EXPECT_FALSE(user);
  ASSERT_TRUE(error);
  const std::string uid = auth->currentUser()->uid();  // the account stays
  EXPECT_FALSE(recordOf(uid));

  auth->signOut();
  auto signIn = signInForm();
  signIn->emailAddressRelay.accept("ada@example.com");
  signIn->passwordRelay.accept("correct horse");
  test::Events<Outcome<FirebaseUser>> result(signIn->signInResultRelay.asObservable());
  signIn->signInWithEmailAndPassword();
  const auto outcome = first(result);
  ASSERT_TRUE(outcome.isSuccess());
  // This can be read without polling, because e-mail sign-in waits for the record write before it
  // reports success.
  const auto record = recordOf(uid);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->email, "ada@example.com");

  // A second sign-in takes the record as it is.
  test::Events<Outcome<FirebaseUser>> again(signIn->signInResultRelay.asObservable());
  signIn->signInWithEmailAndPassword();
  EXPECT_TRUE(first(again).isSuccess());
  // Comparing the whole record, dates and id included, shows that a sign-in which finds a record
  // writes no new one.
  EXPECT_EQ(recordOf(uid), record);
}

TEST_F(AccountForms, GuestSignInMakesOneRecordAndReportsIt) {
  auto form = signInForm();
  form->signinMethodRelay.accept(SignUpMethod::anonymous);
  form->validateForm();
  // For a guest the form depends on the accepted terms alone; the other fields are still empty
  // here.
  EXPECT_FALSE(form->validFormRelay().value().isFormValid);
  form->tosAcceptanceRelay.accept(true);
  form->validateForm();
  EXPECT_TRUE(form->validFormRelay().value().isFormValid);

  test::Events<UserOutcome> result(form->signInAnonymouslyResultRelay.asObservable());
  form->signInAnonymously();
  const auto [user, error] = first(result);
  ASSERT_TRUE(user);
  EXPECT_FALSE(error);
  EXPECT_TRUE(user->isAnonymous);
  EXPECT_TRUE(user->firstName.empty() && user->email.empty() && user->phoneNumber.empty());
  EXPECT_EQ(user->tosAcceptDate, user->creationDate);
  EXPECT_EQ(user->modifiedDate, user->creationDate);
  EXPECT_EQ(user->modifiedBy, user->id);
  EXPECT_EQ(user->firebaseUserId, auth->currentUser()->uid());
  // Guest sign-in does not ask for the awaited kind of write, so the record may turn up a little
  // after the result and has to be polled for.
  EXPECT_TRUE(test::eventually([&, uid = user->firebaseUserId] { return recordOf(uid).has_value(); }));
}

TEST_F(AccountForms, FederatedSignInAdoptsTheInvitationOfItsVerifiedAddress) {
  put("invitedPlaceholder01", {{"email", "octo@example.com"}, {"firstName", ""}, {"firebaseUserId", ""},
                               {"isKelm", true}, {"creationDate", Timestamp(7, 0)}});
  auto form = signInForm();
  test::Events<Outcome<FirebaseUser>> result(form->signInResultRelay.asObservable());
  form->signInWithGithubCredential(platform::identity::Credential::federated("github.com", std::nullopt, "access"));
  const auto outcome = first(result);
  ASSERT_TRUE(outcome.isSuccess());
  const auto record = recordOf(outcome.value()->uid());
  ASSERT_TRUE(record);
  // Adoption keeps the invitation's id, creation date and isKelm flag, and takes the names and the
  // account from the sign-in.
  EXPECT_EQ(record->id, "invitedPlaceholder01");
  // The four words of the display name are split in the middle: two for the first name, two for
  // the last.
  EXPECT_EQ(record->firstName, "Ada King");
  EXPECT_EQ(record->lastName, "Lovelace Byron");
  EXPECT_EQ(record->creationDate, Timestamp(7, 0));
  EXPECT_TRUE(record->isKelm);
}

TEST_F(AccountForms, RecordBuildersOfTheFederatedProviders) {
  auto form = signInForm();
  AppleIdCredential apple{};
  // The placeholder stands for a name part that is missing. A part that is there is trimmed, so "
  // Ann " gives "Ann" and a blank one gives an empty string, not the placeholder.
  EXPECT_EQ(form->makeAppleUser("uid", apple).firstName, "not_provided");
  EXPECT_EQ(form->makeAppleUser("uid", apple).lastName, "not_provided");
  apple.fullName = PersonNameComponents{" Ann ", std::nullopt};
  EXPECT_EQ(form->makeAppleUser("uid", apple).firstName, "Ann");
  EXPECT_EQ(form->makeAppleUser("uid", apple).lastName, "not_provided");
  apple.fullName = PersonNameComponents{"   ", "Lee"};
  EXPECT_EQ(form->makeAppleUser("uid", apple).firstName, "");
  GoogleProfile google{std::nullopt, std::nullopt, "Grace Hopper", "grace@example.com"};
  const auto g = form->makeGoogleUser("uid", google);
  // With no given name the whole display name goes into firstName unsplit, and the missing family
  // name gets the placeholder.
  EXPECT_EQ(g.firstName, "Grace Hopper");
  EXPECT_EQ(g.lastName, "not_provided");
  platform::identity::ProviderInfo entry{"github.com", "7", std::nullopt, "x@example.com", std::nullopt};
  const auto gh = form->makeGithubUser("uid", entry);
  // The entry has no display name, and the name parser answers that with "--" for both parts.
  EXPECT_EQ(gh.firstName, "--");
  EXPECT_EQ(gh.lastName, "--");
  EXPECT_EQ(gh.createdBy, gh.id);
  EXPECT_FALSE(gh.isAnonymous);

  form->signinMethodRelay.accept(SignUpMethod::phone);
  form->emailAddressRelay.accept("ada@example.com");
  form->passwordRelay.accept("secret");
  form->dialingCodeWithPrefixRelay.accept("+44");
  form->phoneNumberRelay.accept(" 7911 ");
  const auto info = form->signInInfo();
  // The address and password were filled in but belong to another method, so they are left out.
  // The phone number is passed on with its spaces.
  EXPECT_EQ(info.emailAddress, "");
  EXPECT_EQ(info.password, "");
  EXPECT_EQ(info.phoneNumber, " 7911 ");
}

TEST_F(AccountForms, PhoneVerificationFindsOrMakesTheRecordByNumber) {
  // The stored form joins dialing code and number with "|~|". This record has the right number but
  // belongs to another account, so it must be neither returned nor changed.
  put("someoneElsesRecord01", {{"phoneNumber", "+44|~|7911123456"}, {"firebaseUserId", "another-account"}});
  auto phone = std::make_shared<VerifyPhoneAdapter>(authenticator, client.networkScheduler, users, ids,
                                                    std::make_shared<PhoneNumberPresenterImpl>());
  SignInOrUpViewModel info;
  info.dialingCodeWithPrefix = "+44";
  info.phoneNumber = "7911123456";
  info.signupMethod = SignUpMethod::phone;
  phone->setFormSignUpInfo(info);
  // One full round: send the code, read it from the service's outbox, enter it, and return the
  // first sign-up result. It runs twice, first to make the record and then to find it.
  auto verifyOnce = [&]() -> UserOutcome {
    test::Events<Outcome<PhoneNumberVerificationViewModel>> sent(phone->verificationCodeInfoRelay.asObservable());
    phone->sendVerificationCode();
    const auto verification = first(sent);
    EXPECT_TRUE(verification.isSuccess());
    EXPECT_EQ(verification.value().presentablePhoneNumber, "+44 7911 123456");
    test::Events<UserOutcome> result(phone->signupResultRelay.asObservable());
    // The outbox is keyed by the plain number, "+44" and "7911123456" run together, unlike the
    // stored form and the spaced one shown to the user.
    phone->verifyCode(f.lastMessage(Kind::phoneCode, "+447911123456").code);
    return first(result);
  };
  const auto [created, error] = verifyOnce();
  ASSERT_TRUE(created) << platform::rx::errorMessage(error);
  EXPECT_NE(created->id, "someoneElsesRecord01");
  // A phone sign-in brings no name, so the record gets the localized word for unknown.
  EXPECT_EQ(created->firstName, platform::strings::localized("common_unknown"));
  EXPECT_EQ(created->phoneNumber, "+44|~|7911123456");
  EXPECT_EQ(created->email, "");
  EXPECT_EQ(stored("someoneElsesRecord01").at("firebaseUserId"), Value("another-account"));

  auth->signOut();
  const auto [returning, error2] = verifyOnce();
  ASSERT_TRUE(returning);
  // The same number leads back to the same account, whose record is found and not made again.
  EXPECT_EQ(returning->id, created->id);

  test::Events<UserOutcome> wrong(phone->signupResultRelay.asObservable());
  phone->verifyCode("000000");
  EXPECT_TRUE(first(wrong).second);
}

TEST_F(AccountForms, VerifiedAddressHandsTheAccountToItsInvitation) {
  // Its id sorts after the account's own record, which the address's search finds first.
  put("zInvitedPlaceholder01", {{"email", "ada@example.com"}, {"firstName", "Invited"}, {"firebaseUserId", ""}});
  auto form = signUpForm();
  // The address is not verified yet, so sign-up makes a record of its own and leaves the
  // invitation open.
  const auto [own, error] = signUp(*form, "ada@example.com");
  ASSERT_TRUE(own);
  const std::string uid = own->firebaseUserId;
  // The session appears once the record is there.
  test::Events<std::optional<UserSession>> sessions(authenticator->currentUserSession().asObservable());
  ASSERT_TRUE(test::eventually([&] {
    auto v = sessions.values();
    return !v.empty() && v.back().has_value();
  }));
  auto verify = std::make_shared<VerifyEmailAdapter>(authenticator, client.networkScheduler,
                                                     platform::rx::Observable<UserViewModel>::just(*own),
                                                     std::make_shared<PhoneNumberPresenterImpl>(), users);
  test::Events<std::string> label(verify->signedInUserNameRelay.asObservable());
  test::Events<bool> verified(verify->didUserVerifiedEmailRelay.asObservable());
  verify->load();
  EXPECT_EQ(first(label), "ada@example.com");
  // The reload request is repeated until an answer comes, since one sent too early may go
  // unanswered. The first answers must be false: the address is still unverified.
  ASSERT_TRUE(test::eventually([&] {
    verify->requestToReloadUserSessionRelay.accept(platform::rx::Unit{});
    return !verified.values().empty();
  }));
  EXPECT_FALSE(verified.values().back());

  auth->currentUser()->sendEmailVerification([](std::exception_ptr) {});
  auth->waitUntilIdle();
  // The code is applied at the identity service, past the adapter, so the adapter learns of it by
  // a later reload. That is why the next step keeps asking until the last value is true.
  platform::identity::test::awaitDone(
      [&](auto done) { auth->applyActionCode(f.lastMessage(Kind::verifyEmail, "ada@example.com").code, done); });
  ASSERT_TRUE(test::eventually([&] {
    verify->requestToReloadUserSessionRelay.accept(platform::rx::Unit{});
    auto v = verified.values();
    return !v.empty() && v.back();
  }));
  const Map adopted = stored("zInvitedPlaceholder01");
  // The invitation now carries the account's uid, and the name given at sign-up has replaced
  // "Invited".
  EXPECT_EQ(adopted.at("firebaseUserId"), Value(uid));
  EXPECT_EQ(adopted.at("firstName"), Value("Ada"));
  const Map retired = stored(own->id);
  // The account's first record is marked deleted and loses its uid, so a search by uid is left
  // with the adopted record alone.
  EXPECT_EQ(retired.at("isDeleted"), Value(true));
  EXPECT_EQ(retired.at("firebaseUserId"), Value(""));
  EXPECT_EQ(recordOf(uid)->id, "zInvitedPlaceholder01");
}

TEST_F(AccountForms, PasswordResetSendsTheAddressAsTyped) {
  auto reset = std::make_shared<ResetPasswordAdapter>(authenticator, client.networkScheduler, generic);
  reset->formSignUpInfo.emailAddress = "ada@example.com";
  test::Events<std::string> populated(reset->populateEmailAddressFromPreviousScreenRelay.asObservable());
  reset->load();
  EXPECT_EQ(first(populated), "ada@example.com");
  // Validation is delivered on the generic queue after load() sets the address, so its result has
  // to be waited for.
  EXPECT_TRUE(test::eventually([&] { return reset->validFormRelay.value(); }));
  reset->emailAddressRelay.accept("   ");
  EXPECT_TRUE(test::eventually([&] { return !reset->validFormRelay.value(); }));

  auto form = signUpForm();
  // The account must exist before the reset request, because the test expects a message to its
  // address.
  ASSERT_TRUE(signUp(*form, "ada@example.com").first);
  reset->emailAddressRelay.accept("ada@example.com");
  test::Events<Outcome<bool>> result(reset->passwordResetResultRelay.asObservable());
  reset->sendPasswordReset();
  EXPECT_TRUE(first(result).isSuccess());
  EXPECT_FALSE(f.lastMessage(Kind::passwordReset, "ada@example.com").code.empty());
}

}  // namespace
}  // namespace tavrine


namespace tavrine {
namespace {

// The smallest result type this test needs for UpdateUserAdapter: a kind and a text, with one
// factory per kind. Inside the struct its Kind hides the alias of the same name that the tests
// above use for outbox messages.
struct ResultLine {
  enum class Kind { none, success, error, notice } kind = Kind::none;
  std::string text;
  static ResultLine none() { return {}; }
  static ResultLine success(std::string t) { return {Kind::success, std::move(t)}; }
  static ResultLine error(std::string t) { return {Kind::error, std::move(t)}; }
  static ResultLine notice(std::string t) { return {Kind::notice, std::move(t)}; }
};

TEST_F(AccountForms, ProfileNameChangeKeepsTheStaffFlag) {
  auto form = signUpForm();
  const auto [own, error] = signUp(*form, "ada@example.com");
  ASSERT_TRUE(own);
  // The flag is written straight to the store, since the sign-up form has no field for it.
  usersRef->document(own->id).setData({{"isKelm", true}}, true);
  test::Events<std::optional<UserSession>> sessions(authenticator->currentUserSession().asObservable());
  ASSERT_TRUE(test::eventually([&] {
    auto v = sessions.values();
    return !v.empty() && v.back().has_value();
  }));

  auto profile = std::make_shared<UpdateUserAdapter<ResultLine>>(
      generic, client.networkScheduler, nullptr, nullptr, ids, nullptr, users, authenticator,
      std::make_shared<PasswordValidatorImpl>());
  // The record is read after the flag was written, so the profile screen starts from a copy that
  // has it.
  auto record = *recordOf(own->firebaseUserId);
  profile->configure(record);
  profile->setActiveSegment(ProfileSegment::updateUserName);
  // The spaces must go before both uses of the name: the record gets "Augusta" and the identity
  // service "Augusta King".
  profile->didChangeText(profile_field::firstName, " Augusta ");
  profile->didChangeText(profile_field::lastName, "King");
  test::Events<ProfileSegment> completed(profile->profileChangeCompletedRelay.asObservable());
  profile->saveName();
  EXPECT_EQ(first(completed), ProfileSegment::updateUserName);
  const Map saved = stored(own->id);
  EXPECT_EQ(saved.at("firstName"), Value("Augusta"));
  EXPECT_EQ(saved.at("isKelm"), Value(true));
  EXPECT_EQ(auth->currentUser()->displayName(), "Augusta King");

  // A listed password fails before the identity service is asked.
  profile->setActiveSegment(ProfileSegment::updateUserPassword);
  profile->didChangeText(profile_field::currentPassword, "correct horse");
  profile->didChangeText(profile_field::newPassword, "password");
  test::Events<ResultLine> lines(profile->actionResultRelay.asObservable());
  profile->savePassword();
  // Lines of other kinds may come first, so this waits for an error line and not merely for the
  // first line.
  ASSERT_TRUE(test::eventually([&] {
    for (const auto& l : lines.values()) {
      if (l.kind == ResultLine::Kind::error) return true;
    }
    return false;
  }));
  EXPECT_EQ(lines.values().back().text, TavrineError::easilyPredictablePassword().errorDescription());

  auth->signOut();
  // The session has to be empty before saveName is called, since the test is about saving without
  // one. That failure arrives on errorAlert.
  ASSERT_TRUE(test::eventually([&] { return !sessions.values().back().has_value(); }));
  test::Events<std::exception_ptr> alerts(profile->errorAlert.asObservable());
  profile->saveName();
  EXPECT_TRUE(platform::rx::errorIs<TavrineError>(first(alerts)));
}

}  // namespace
}  // namespace tavrine
