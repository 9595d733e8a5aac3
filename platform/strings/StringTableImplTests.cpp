/*
 * Checks the table from parsing to lookup: what a source yields, how errors are worded, whether
 * the embedded texts keep to the allowed conversions, and how the main table is swapped. The last
 * test changes process-wide state and has to put it back.
 */
#include "platform/strings/StringTableImpl.h"

#include <gtest/gtest.h>

#include <regex>

using namespace platform::strings;

TEST(StringTable, ParsesEntriesEscapesAndComments) {
  auto t = StringTableImpl::parse(
      "# comment\n"
      "\n"
      "common_save = Save\n"
      "  spaced_key\t=   text with = sign   \n"
      "escapes = a\\nb\\tc\\\\d\\s\n"
      "empty_text =\n"
      "windows = crlf\r\n");
  // Five entries: the comment and the empty line add none, while "empty_text" counts although its
  // text is empty.
  EXPECT_EQ(t.size(), 5u);
  EXPECT_EQ(t.localized("common_save"), "Save");
  EXPECT_EQ(t.localized("spaced_key"), "text with = sign");
  EXPECT_EQ(t.localized("escapes"), "a\nb\tc\\d ");
  EXPECT_EQ(t.localized("empty_text"), "");
  EXPECT_EQ(t.localized("windows"), "crlf");
  // A missing key gives the key itself.
  EXPECT_EQ(t.localized("no_such_key"), "no_such_key");
}

TEST(StringTable, ErrorsNameTheSourceAndLine) {
  const std::pair<const char*, const char*> rows[] = {
      {"a = 1\nno equals sign\n", "f.txt:2:"},
      {"a = 1\na = 2\n", "f.txt:2: repeated key"},
      {"bad key = 1\n", "f.txt:1: bad key"},
      {"= text\n", "f.txt:1: bad key"},
      {"a = x\\q\n", "f.txt:1: unknown escape"},
      {"a = x\\\n", "f.txt:1: backslash"},
  };
  // Each row pairs a source with the start its message must have; rfind(message, 0) matches only
  // at position 0.
  for (auto [text, message] : rows) {
    try {
      StringTableImpl::parse(text, "f.txt");
      ADD_FAILURE() << text;
    } catch (const StringTableError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
  // The repeated key is found across sources too: "a" comes from one.txt and again from two.txt.
  StringTableImpl t = StringTableImpl::parse("a = 1\n", "one.txt");
  EXPECT_THROW(t.merge("b = 2\na = 3\n", "two.txt"), StringTableError);
}

TEST(StringTable, BuiltInTableLoadsAndItsTemplatesAreWellFormed) {
  auto table = StringTableImpl::builtIn();
  ASSERT_GT(table->size(), 100u);
  EXPECT_EQ(table->localized("common_save"), "Save");
  EXPECT_NE(table->localized("error_code_with_number").find("%d"), std::string::npos);
  EXPECT_NE(table->localized("additional_information_with_info").find("%@"), std::string::npos);
  // Only the conversions the code passes arguments for: %@, %d, %ld, their positional forms, %%,
  // and plural choices.
  const std::regex conversion(R"(%(\d+\$)?(@|d|ld|%|#\{[^}|]*\|[^}|]*\}))");
  // Known conversions are cut out, so a "%" left over marks one outside the list: "%d of %5d"
  // leaves " of %5d" and fails.
  for (const auto& key : table->keys()) {
    const auto text = table->localized(key);
    auto rest = std::regex_replace(text, conversion, "");
    EXPECT_EQ(rest.find('%'), std::string::npos) << key << " = " << text;
    EXPECT_FALSE(text.empty()) << key;
  }
}

TEST(StringTable, MainTableCanBeReplacedForTests) {
  EXPECT_EQ(localized("common_save"), "Save");
  auto fake = std::make_shared<InMemoryStrings>();
  fake->set("common_save", "Sichern");
  fake->set("n", "%d items");
  setMainStrings(fake);
  EXPECT_EQ(localized("common_save"), "Sichern");
  EXPECT_EQ(localizedFormat("n", {3}), "3 items");
  EXPECT_EQ(localized("missing"), "missing");
  // An empty slot brings the built-in table back for later tests. The checks above are EXPECT, not
  // ASSERT, so a failed one still reaches this line.
  setMainStrings(nullptr);
  EXPECT_EQ(localized("common_save"), "Save");
}
