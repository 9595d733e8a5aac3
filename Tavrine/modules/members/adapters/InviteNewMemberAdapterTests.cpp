/*
 * Checks the invite form's rule as a table of inputs, then drives a whole adapter through its
 * relays. The fixture uses the immediate scheduler for both roles, so an accepted value has
 * already been validated when the next line reads isValidFormSubject. Validation and the ready
 * signal need bindForm first; building the member does not, because it reads the relays directly.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/members/adapters/InviteNewMemberAdapter.h"
#include "Tavrine/modules/members/adapters/MemberAdaptersTestSupport.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {
namespace invite_new_member_adapter_tests {

namespace rx = platform::rx;
using namespace membertest;
using M = MemberInvitationMethod;

// A constant id lets the tests compare formUserId and the built member's userId with a literal.
struct InviteeIds : EntityIdGenerator {
  std::string newDocumentId() override { return "invitee-user-id-0001"; }
};

// Starts from the empty row, so fields not set here keep their defaults. The digits go in without
// a plus sign, and the built member carries it: "44" comes out as "+44".
DialingCodeSelectionViewModel code(const char* digits) {
  auto row = InviteNewMemberAdapter::emptyDialingCode();
  row.dialingCode.string = QString::fromLatin1(digits);
  row.alpha2Code = "GB";
  return row;
}

TEST(InviteNewMemberValidation, FollowsNameMethodAndContact) {
  struct Case {
    const char* name;
    M method;
    const char* email;
    // No value and an empty string differ: in phone mode the first skips the code check, the
    // second fails it.
    std::optional<std::string> code;
    const char* phone;
    bool valid;
  };
  // The address is looked for inside the text, so words around it do no harm. The phone must be
  // digits from end to end: a space or a plus sign fails it even with ten digits or more.
  const Case cases[] = {
      {"", M::email, "ann@example.org", "44", "", false},
      {"Ann", M::email, "ann@example.org", std::nullopt, "", true},
      {"Ann", M::email, "ann@example.c", "44", "", false},       // one-letter top level
      {"Ann", M::email, "ann@example.museums", "", "", true},    // seven letters: the first six match
      {"Ann", M::email, "write to ann@example.org please", "", "", true},
      {"Ann", M::email, "", "44", "7911123456", false},          // the phone does not count in e-mail mode
      {"Ann", M::phone, "ann@example.org", "", "7911123456", false},  // no dialing code chosen
      {"Ann", M::phone, "", std::nullopt, "791112", true},       // code unknown: its check is skipped
      {"Ann", M::phone, "", "44", "79111", false},               // five digits
      {"Ann", M::phone, "", "44", "791112", true},
      {"Ann", M::phone, "", "44", "7911 123456", false},
      {"Ann", M::phone, "", "44", "+447911123456", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InviteNewMemberAdapter::isValidInput(c.name, c.method, c.email, c.code, c.phone), c.valid)
        << c.name << " " << c.email << " " << c.phone;
}

class InviteNewMember : public ::testing::Test {
 protected:
  std::shared_ptr<InviteNewMemberAdapter> adapter = std::make_shared<InviteNewMemberAdapter>(
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), std::make_shared<Resolver>(),
      std::make_shared<Settings>(), std::make_shared<InviteeIds>(), std::make_shared<OneColourAvatars>(),
      std::make_shared<PhoneNumberObfuscatorImpl>());
};

TEST_F(InviteNewMember, EveryInputRevalidatesAndTheReadySignalMakesTheInviteesId) {
  adapter->bindForm();
  EXPECT_FALSE(adapter->isValidFormSubject.value());
  adapter->providedNameRelay.accept("Ann Lee");
  adapter->providedEmailRelay.accept("ann@example.org");
  EXPECT_TRUE(adapter->isValidFormSubject.value());
  // Switching the method drops the valid address from the decision, so the form turns invalid
  // until both a number and a dialing code are there.
  adapter->selectedInvitationMethodRelay.accept(M::phone);
  adapter->providedPhoneNumberRelay.accept("7911123456");
  EXPECT_FALSE(adapter->isValidFormSubject.value()) << "no dialing code yet";
  adapter->selectedDialingCodeSubject.onNext(code("44"));
  EXPECT_TRUE(adapter->isValidFormSubject.value());

  // Neither binding nor typing makes an id; it appears with the ready signal, which may come more
  // than once.
  EXPECT_EQ(adapter->formUserId(), "");
  adapter->formReadySubject.onNext(rx::Unit{});
  adapter->formReadySubject.onNext(rx::Unit{});
  EXPECT_EQ(adapter->formUserId(), "invitee-user-id-0001");
  EXPECT_EQ(adapter->formUserAvatar().width, 2);
}

TEST_F(InviteNewMember, BuildsTheInviteeForEachMethod) {
  adapter->prepareFormUser();
  // The name is split at its first space and the rest is kept as typed, so the double space
  // survives in the last name. The address is lowercased.
  adapter->providedNameRelay.accept("Ann van  Lee");
  adapter->providedEmailRelay.accept("Ann@Example.ORG");
  auto byMail = adapter->buildInvitedMember();
  EXPECT_EQ(byMail.memberFirstName, "Ann");
  EXPECT_EQ(byMail.memberLastName, "van  Lee");
  EXPECT_EQ(byMail.memberEmail, "ann@example.org");
  EXPECT_EQ(byMail.memberPhone, "");
  EXPECT_EQ(byMail.memberDialingCode, "");
  EXPECT_TRUE(byMail.requiresInvitation);
  EXPECT_TRUE(byMail.allowsSelection);
  EXPECT_FALSE(byMail.isSignedInUser);
  EXPECT_EQ(byMail.userId, "invitee-user-id-0001");
  EXPECT_EQ(byMail.highlightedText.string, "Ann van  Lee");

  // A single word leaves the last name empty. The e-mail relay still holds the earlier address
  // here, so the method has to decide which contact is copied.
  adapter->providedNameRelay.accept("Ann");
  adapter->selectedInvitationMethodRelay.accept(M::phone);
  adapter->selectedDialingCodeSubject.onNext(code("44"));
  adapter->providedPhoneNumberRelay.accept("7911123456");
  auto byPhone = adapter->buildInvitedMember();
  EXPECT_EQ(byPhone.memberFirstName, "Ann");
  EXPECT_EQ(byPhone.memberLastName, "");
  EXPECT_EQ(byPhone.memberEmail, "") << "the typed e-mail is left behind in phone mode";
  EXPECT_EQ(byPhone.memberDialingCode, "+44");
  EXPECT_EQ(byPhone.memberPhone, "7911123456");
  EXPECT_EQ(byPhone.memberObfuscatedPhone, PhoneNumberObfuscatorImpl().obfuscate("+44|~|7911123456"));
  EXPECT_NE(byPhone.memberObfuscatedPhone.find('X'), std::string::npos);
}

}  // namespace invite_new_member_adapter_tests
}  // namespace tavrine
