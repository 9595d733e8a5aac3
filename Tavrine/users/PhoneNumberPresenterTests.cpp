#include <gtest/gtest.h>

#include "Tavrine/users/PhoneNumberPresenter.h"

namespace tavrine {
namespace phone_number_presenter_tests {

TEST(PhoneNumberPresenterTest, DisplayTexts) {
  const PhoneNumberPresenterImpl presenter;
  struct Case {
    const char* code;
    const char* number;
    const char* expected;
  };
  for (const Case& c : {
           Case{"+44", "7911123456", "+44 7911 123456"},
           Case{"44", "7911123456", "+44 7911 123456"},
           Case{"", "7911123456", "7911123456"},
           Case{"+4-4", "7911123456", "4-47911123456"},  // not a whole number
           Case{"+999", "123456", "999123456"},          // no region for that code
           Case{"+44", "12", "4412"},                    // not a valid number
       }) {
    EXPECT_EQ(presenter.presentablePhoneNumber(c.code, c.number), c.expected) << c.code << " " << c.number;
  }
  EXPECT_EQ(presenter.presentablePhoneNumber("+44|~|7911123456"), "+44 7911 123456");
  // Without a separator the whole text is the dialing code.
  EXPECT_EQ(presenter.presentablePhoneNumber("+123456"), "123456");
  EXPECT_EQ(presenter.presentablePhoneNumber("+44|~|7911123456|~|ignored"), "+44 7911 123456");
}

TEST(PhoneNumberObfuscatorTest, MasksAllButTheCallingCodeTheFirstTwoAndTheLastDigit) {
  const PhoneNumberObfuscatorImpl obfuscator;
  EXPECT_EQ(obfuscator.obfuscate("+44|~|7911123456"), "+44 79XX XXXXX6");
  EXPECT_EQ(obfuscator.obfuscate("   "), "");
  EXPECT_EQ(obfuscator.obfuscate("+44|~|7911|~|123456"), "+44XXXXXXXXX6");  // three parts: plain masking
  EXPECT_EQ(obfuscator.obfuscate("abcdef"), "abcXXf");
  EXPECT_EQ(obfuscator.obfuscate("abcde"), "abcde");
  EXPECT_EQ(obfuscator.obfuscate("äöüßéè"), "äöüXXè");  // characters, not bytes
}

}  // namespace phone_number_presenter_tests
}  // namespace tavrine
