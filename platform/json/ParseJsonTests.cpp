/*
 * Checks the nesting limit of the JSON readers at its exact edge and far beyond it. Generated
 * texts go through the throwing and the discarding readers, from strings and streams, and the
 * outcomes must agree.
 */
#include "platform/json/ParseJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using platform::kMaxJsonDepth;

// Alternates arrays and objects, so both kinds count towards the depth: nested(3) is [{"a":[1]}].
// A level takes at most 6 characters, which the reserve relies on.
std::string nested(std::size_t depth, std::string_view inner = "1") {
  std::string text;
  text.reserve(depth * 6 + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? R"({"a":)" : "[";
  text += inner;
  // Closes in reverse order; testing before decrementing lets the unsigned index stop at 0.
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

// Each text through all four readers: from a string and a stream, throwing and not.
TEST(ParseJson, TextsNestedPastTheBoundAreNoJson) {
  const struct {
    const char* what;
    std::string text;
    bool read;
  } cases[] = {
      {"the deepest text", nested(kMaxJsonDepth), true},
      {"one array deeper", nested(kMaxJsonDepth + 1), false},
      {"a million arrays", std::string(1'000'000, '[') + std::string(1'000'000, ']'), false},
      {"a million unclosed", std::string(1'000'000, '['), false},
      {"brackets in a text do not nest", nested(kMaxJsonDepth, '"' + std::string(1000, '[') + '"'), true},
      {"escaped quotes in a text", nested(kMaxJsonDepth, R"("\"[[[\\")"), true},
      {"the deepest text followed by more", nested(kMaxJsonDepth) + "]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(!platform::parseJsonOrDiscarded(c.text).is_discarded(), c.read);
    std::istringstream in(c.text);
    EXPECT_EQ(!platform::parseJsonOrDiscarded(in).is_discarded(), c.read);
    if (c.read) {
      // What is read can be copied and printed, both recursive in the library.
      const nlohmann::json value = platform::parseJson(c.text);
      const nlohmann::json copy = value;
      EXPECT_EQ(copy.dump(), value.dump());
    } else {
      EXPECT_THROW(platform::parseJson(c.text), nlohmann::json::parse_error);
      // The earlier stream has already been read from, so this check needs a fresh one.
      std::istringstream again(c.text);
      EXPECT_THROW(platform::parseJson(again), nlohmann::json::parse_error);
    }
  }
}

TEST(ParseJson, AReaderMayTakeAnyDepth) {
  // Looks only at the outermost type, since copying or printing a value this deep would recurse
  // through all its levels.
  const auto deep = platform::parseJsonOrDiscarded(nested(100'000), platform::kAnyJsonDepth);
  ASSERT_TRUE(deep.is_array());
  // Three levels against limits of 2 and 3 show that the limit itself is allowed and that the
  // innermost number adds no level.
  EXPECT_TRUE(platform::parseJsonOrDiscarded(nested(3), 2).is_discarded());
  EXPECT_EQ(platform::parseJson(nested(3), 3).dump(), R"([{"a":[1]}])");
}

}  // namespace
