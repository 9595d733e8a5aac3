/*
 * Checks both ways of handling outside names with tables: a path is either joined to "/base"
 * unchanged or refused with a reason, while sanitizing gives a usable component for each input.
 */
#include "platform/fs/SafePath.h"

#include <gtest/gtest.h>

using platform::fs::confinePath;

TEST(SafePath, ConfinesOrRefuses) {
  struct Case {
    const char* relative;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"a/b/c.png", "/base/a/b/c.png"},
      {"icon.png", "/base/icon.png"},
      {"..hidden", "/base/..hidden"},
      {"", nullptr},
      {"/etc/passwd", nullptr},
      {"../x", nullptr},
      {"a/../../x", nullptr},
      {"a//b", nullptr},
      {"a/./b", nullptr},
      {"a/", nullptr},
      {"a\\..\\b", nullptr},
  };
  for (const auto& c : cases) {
    std::string why;
    auto got = confinePath("/base", c.relative, &why);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.relative << ": " << why;
      EXPECT_EQ(got->string(), c.expected);
    } else {
      EXPECT_FALSE(got.has_value()) << c.relative;
      EXPECT_FALSE(why.empty());
    }
  }
  // The length 3 is passed because a string built from the bare literal would end at the NUL and
  // hold just "a", which is accepted.
  std::string nul("a\0b", 3);
  EXPECT_FALSE(confinePath("/base", nul).has_value());
}

TEST(SafePath, SanitizeComponent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"en.lproj", "en.lproj"}, {"a/b", "a_b"}, {"..", "_"}, {".env", "_env"}, {"", "_"}, {"x\\y", "x_y"}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::fs::sanitizeComponent(c.in), c.out) << c.in;
    // Ties the two functions together: what one makes, the other accepts.
    EXPECT_TRUE(platform::fs::isSafeComponent(platform::fs::sanitizeComponent(c.in)));
  }
}
