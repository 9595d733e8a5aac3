/*
 * Pins down the value types behind the sign-in forms: how raw method names are parsed, and what
 * counts as equal for the form model and the phone result. The tests build their values in place
 * and share no state.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/auth/PhoneAuthResult.h"
#include "Tavrine/modules/auth/SignInOrUpViewModel.h"

namespace tavrine {
namespace {

TEST(SignUpMethodTest, RawValuesAreExactAndInOrder) {
  // These differ from "email" by letter case or a leading space, or are empty, so parsing must
  // neither fold case nor trim.
  for (const char* raw : {"Email", "EMAIL", " email", ""}) EXPECT_FALSE(fromRaw<SignUpMethod>(raw)) << raw;
  EXPECT_EQ(fromRaw<SignUpMethod>("github"), SignUpMethod::github);
  const auto& all = allCases<SignUpMethod>();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.front(), SignUpMethod::email);
  EXPECT_EQ(all.back(), SignUpMethod::microsoft);
}

TEST(SignInOrUpViewModelTest, EmptinessEqualityAndHash) {
  EXPECT_TRUE(SignInOrUpViewModel::empty().isEmpty());
  SignInOrUpViewModel phone;
  phone.signupMethod = SignUpMethod::phone;
  EXPECT_FALSE(phone.isEmpty());

  SignInOrUpViewModel a{"Ada", "Lovelace", "ada@example.com", "secret", "+44", "7911123456", SignUpMethod::email, false};
  SignInOrUpViewModel b = a;
  // Equality and hash both have to cover isNewUser. Once the flag is set back, the two are equal
  // again and must hash alike.
  b.isNewUser = true;
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<SignInOrUpViewModel>{}(a), std::hash<SignInOrUpViewModel>{}(b));
  b.isNewUser = false;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SignInOrUpViewModel>{}(a), std::hash<SignInOrUpViewModel>{}(b));
}

TEST(PhoneAuthResultTest, TheSameUserWithAnotherFlagIsAnotherResult) {
  std::shared_ptr<platform::identity::User> user;  // the object's identity is what counts
  EXPECT_NE((PhoneAuthResult{user, true}), (PhoneAuthResult{user, false}));
  EXPECT_EQ((PhoneAuthResult{user, true}), (PhoneAuthResult{user, true}));
}

}  // namespace
}  // namespace tavrine
