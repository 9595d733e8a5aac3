#include "platform/strings/Format.h"

#include <gtest/gtest.h>

using platform::strings::format;

TEST(Format, ConversionsPositionsAndFallbacks) {
  struct Row {
    std::string tmpl;
    std::vector<platform::strings::FormatArg> args;
    std::string expected;
  };
  const Row rows[] = {
      {"Error code: %d", {5002}, "Error code: 5002"},
      {"Additional information: %@", {"disk full"}, "Additional information: disk full"},
      {"%ld keys, %lld words", {3, 1234567890123LL}, "3 keys, 1234567890123 words"},
      {"%2$@ before %1$@", {"first", "second"}, "second before first"},
      {"%1$@ and %1$@ again", {"x"}, "x and x again"},
      {"%1$d of %2$@", {7, "seven"}, "7 of seven"},
      {"100%% sure", {}, "100% sure"},
      {"%s / %i / %u", {"text", -4, 9u}, "text / -4 / 9"},
      {"[%5d] [%-4@] [%03ld]", {42, "ab", 7}, "[   42] [ab  ] [007]"},
      {"%.2f%%", {12.345}, "12.35%"},
      {"%.3@", {"abcdef"}, "abc"},
      {"%x %X %o", {255, 255, 8}, "ff FF 10"},
      // An argument of another kind is converted, not reinterpreted.
      {"%d", {"text"}, "text"},
      {"%@", {12}, "12"},
      {"%f", {2}, "2.000000"},
      // Too few arguments or unknown conversions stay as written; nothing is read beyond the arguments.
      {"%@ and %@", {"one"}, "one and %@"},
      {"%3$@", {"a"}, "%3$@"},
      {"50%", {}, "50%"},
      {"%k %", {1}, "%k %"},
      {"", {"unused"}, ""},
      {"Grüße %@ ✓", {"Jürgen"}, "Grüße Jürgen ✓"},
      // Plural choices agree with the count before them, or with the one their position names.
      {"%d %#{key|keys}", {1}, "1 key"},
      {"%d %#{key|keys}", {0}, "0 keys"},
      {"%d %#{key|keys}", {2}, "2 keys"},
      {"%d %#{key|keys}", {-1}, "-1 keys"},
      {"%1$d %1$#{key|keys}, %2$d %2$#{word|words}", {4, 1}, "4 keys, 1 word"},
      {"%@ %#{key was|keys were} left out", {"1"}, "1 key was left out"},
      {"%@ %#{key was|keys were} left out", {"12"}, "12 keys were left out"},
      {"%.1f %#{hour|hours}", {1.5}, "1.5 hours"},
      {"%d %#{item}", {3}, "3 item"},
      // Without a count, or unclosed, the choice stays as written.
      {"%#{key|keys}", {1}, "%#{key|keys}"},
      {"%d %#{key|keys", {1}, "1 %#{key|keys"},
      {"%d %3$#{key|keys}", {1}, "1 %3$#{key|keys}"},
      {"%#x", {255}, "0xff"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(format(row.tmpl, std::span<const platform::strings::FormatArg>(row.args)), row.expected) << row.tmpl;
  }
}
