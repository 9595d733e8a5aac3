/*
 * Runs texts in the own, printf, strings-file and ICU styles through their detectors and compares
 * the placeholders that come back. A table of rows covers text, expression, position, decimals,
 * label and data-type text; separate tests cover data types, offsets, ill-formed UTF-8, a failing
 * expression, a runaway search, threads and real file values. Results come last first, so index 0
 * is the placeholder nearest the end of the text, and expected lists are written in that order.
 * The test that forces a compile failure brings its own pattern enum, whose specialisations sit
 * between the two unnamed namespaces.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/IcuPlaceholderDetector.h"
#include "Tavrine/translations/detection/PrintfPlaceholderPattern.h"
#include "Tavrine/translations/detection/StringsFilePlaceholderPattern.h"
#include "Tavrine/translations/detection/TavrinePlaceholderPattern.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using Detect = std::function<std::vector<PlaceholderComponents>(std::string_view)>;

// What a row expects of one placeholder. Offsets are left out because the table test checks the
// byte range by slicing the text; the default -1 means no position or no decimals, as in
// PlaceholderComponents.
struct Found {
  std::string text;
  std::string_view regex;  // of the kind that matched
  int order = -1;
  int decimalPlaces = -1;
  std::string label;
  std::string dataTypeText;
};

// A native placeholder: no label, no data-type text.
Found native(std::string text, std::string_view regex, int order = -1, int decimalPlaces = -1) {
  return Found{std::move(text), regex, order, decimalPlaces, "", ""};
}

struct Row {
  const char* name;
  Detect detect;
  std::string text;
  std::vector<Found> expected;  // last first
};

using TP = TavrinePlaceholderPattern;
using SP = StringsFilePlaceholderPattern;
using PP = PrintfPlaceholderPattern;
using IP = IcuPlaceholderPattern;

// One std::function type lets free functions and the ICU detector class share the table; the ICU
// entry goes through the class, while later tests call detectIcuStylePlaceholders.
const Detect own = detectTavrineStylePlaceholders;
const Detect strings = detectStringsFileStylePlaceholders;
const Detect printf = detectPrintfStylePlaceholders;
const Detect icu = [](std::string_view text) { return IcuPlaceholderDetector().detectPlaceholders(text); };

// Many rows pin results that are easy to change by accident. "%%d" yields "%d" because the second
// percent sign starts a match of its own. A position too large for an integer keeps the
// placeholder but reports order -1. "[%.2lf]" is still found by the decimals kind, yet its
// decimals stay -1.
std::vector<Row> rows() {
  // In the ICU rows, "{a}{b}" is one placeholder labeled "a}{b" because the name part of the
  // expression also takes braces. "{count,number}" is matched over the same 14 characters by the
  // bare-argument kind and by the number kind, and the expected expression is that of the number
  // kind, which is tried later.
  return {
      {"empty", own, "", {}},
      {"plain text", own, "No placeholders here, 100% sure.", {}},
      {"two, last first", own, "[%s] and [%1$d]",
       {{"[%1$d]", regex(TP::orderedInteger), 1, -1, "", "d"}, {"[%s]", regex(TP::unorderedString), -1, -1, "", "s"}}},
      {"labeled ordered float", own, "[%1$.2f:price]",
       {{"[%1$.2f:price]", regex(TP::labeledOrderedFloatWithDecimals), 1, 2, "price", "2f"}}},
      {"ordered float takes only f as its type", own, "[%1$.2f]",
       {{"[%1$.2f]", regex(TP::orderedFloatWithDecimals), 1, 2, "", "f"}}},
      {"decimals search allows no l", own, "[%.2lf]",
       {{"[%.2lf]", regex(TP::unorderedFloatWithDecimals), -1, -1, "", "2lf"}}},
      {"decimals search is case-sensitive", own, "[%.2F]",
       {{"[%.2F]", regex(TP::unorderedFloatWithDecimals), -1, -1, "", "2F"}}},
      {"labeled integer", own, "[%d:count]", {{"[%d:count]", regex(TP::labeledUnorderedInteger), -1, -1, "count", "d"}}},
      {"labeled integer with ll has no type text", own, "[%lld:count]",
       {{"[%lld:count]", regex(TP::labeledUnorderedInteger), -1, -1, "count", ""}}},
      {"ll integer", own, "[%lld]", {{"[%lld]", regex(TP::unorderedInteger), -1, -1, "", "lld"}}},
      {"letters in either case", own, "[%S] [%@]",
       {{"[%@]", regex(TP::unorderedString), -1, -1, "", "@"}, {"[%S]", regex(TP::unorderedString), -1, -1, "", "S"}}},
      {"label of word characters only", own, "[%s:first name]", {}},
      {"labeled ordered string", own, "Hi [%12$@:user_name]!",
       {{"[%12$@:user_name]", regex(TP::labeledOrderedString), 12, -1, "user_name", "@"}}},
      {"date-time codes", own, "[%1$dts:when] [%dtl]",
       {{"[%dtl]", regex(TP::unorderedDateTime), -1, -1, "", "dtl"},
        {"[%1$dts:when]", regex(TP::labeledOrderedDateTime), 1, -1, "when", "dts"}}},
      {"custom date formats on one line merge", own, R"([%dtc"yyyy"] and [%dtc"HH"])",
       {{R"([%dtc"yyyy"] and [%dtc"HH"])", regex(TP::unorderedDateTime), -1, -1, "",
         R"(dtc"yyyy"] and [%dtc"HH")"}}},
      {"position too large for an integer", own, "[%9999999999999999999999$s]",
       {{"[%9999999999999999999999$s]", regex(TP::orderedString), -1, -1, "", "s"}}},

      {"printf kinds", printf, "%1$s has %2$ld of %.2f, %3$.1f %f %u",
       {native("%u", regex(PP::unorderedInteger)),
        native("%f", regex(PP::unorderedFloat)),
        native("%3$.1f", regex(PP::orderedFloatWithDecimals), 3, 1),
        native("%.2f", regex(PP::unorderedFloatWithDecimals), -1, 2),
        native("%2$ld", regex(PP::orderedInteger), 2),
        native("%1$s", regex(PP::orderedString), 1)}},
      {"printf escaped percent", printf, "%%d", {native("%d", regex(PP::unorderedInteger))}},
      {"printf needs lower-case s and one l at most", printf, "%S %lld %.2lf %@", {}},
      {"strings-file kinds", strings, "%1$@ of %@, %lu %D %I",
       {native("%D", regex(SP::unorderedInteger)),
        native("%lu", regex(SP::unorderedInteger)),
        native("%@", regex(SP::unorderedString)),
        native("%1$@", regex(SP::orderedString), 1)}},

      {"icu bare argument", icu, "{ name }", {{"{ name }", regex(IP::unorderedString), -1, -1, "name", "s"}}},
      {"icu number with skeleton", icu, "{price, number, ::currency/EUR}",
       {{"{price, number, ::currency/EUR}", regex(IP::labeledUnorderedNumber), -1, -1, "price", "d"}}},
      {"icu date", icu, "{d, date, short}", {{"{d, date, short}", regex(IP::labeledUnorderedDate), -1, -1, "d", "s"}}},
      {"icu time", icu, "at {t, time}", {{"{t, time}", regex(IP::labeledUnorderedTime), -1, -1, "t", "s"}}},
      {"icu adjacent arguments are one", icu, "{a}{b}", {{"{a}{b}", regex(IP::unorderedString), -1, -1, "a}{b", "s"}}},
      {"icu later kind wins on the same range", icu, "{count,number}",
       {{"{count,number}", regex(IP::labeledUnorderedNumber), -1, -1, "count", "d"}}},
      {"icu number with a space", icu, "{count, number}",
       {{"{count, number}", regex(IP::labeledUnorderedNumber), -1, -1, "count", "d"}}},
      // The greedy skeleton also covers {x}; only the outer range is returned.
      {"icu overlapping ranges: outer wins", icu, "{price, number, ::currency/EUR} and {x}",
       {{"{price, number, ::currency/EUR} and {x}", regex(IP::labeledUnorderedNumber), -1, -1, "price", "d"}}},
  };
}

TEST(PlaceholderDetectorTest, TableOfTexts) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const auto found = row.detect(row.text);
    // Leaves the whole test on a wrong count, since the loop below indexes both lists by
    // found.size(); rows after the failing one are then not run.
    ASSERT_EQ(found.size(), row.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      const PlaceholderComponents& p = found[i];
      const Found& e = row.expected[i];
      SCOPED_TRACE(e.text);
      EXPECT_EQ(p.placeholderText, e.text);
      EXPECT_EQ(p.regex, e.regex);
      EXPECT_EQ(p.order, e.order);
      EXPECT_EQ(p.decimalPlaces, e.decimalPlaces);
      EXPECT_EQ(p.label, e.label);
      EXPECT_EQ(p.originalDataTypeText, e.dataTypeText);
      // Slices the original text by the byte range, which ties range to placeholderText without
      // writing offsets into each row.
      EXPECT_EQ(row.text.substr(p.range.start, p.range.end - p.range.start), p.placeholderText);
    }
  }
}

TEST(PlaceholderDetectorTest, DataTypeFollowsTheKind) {
  auto found = detectTavrineStylePlaceholders("[%s] [%d] [%.1f] [%dt]");
  ASSERT_EQ(found.size(), 4u);
  // Last first, so index 0 is [%dt] and index 3 is [%s].
  EXPECT_EQ(found[0].dataType, PlaceholderDataType::dateTime);
  EXPECT_EQ(found[1].dataType, PlaceholderDataType::floatingPointNumber);
  EXPECT_EQ(found[2].dataType, PlaceholderDataType::integer);
  EXPECT_EQ(found[3].dataType, PlaceholderDataType::freeFormText);
  // Takes the ::.+ branch of the date expression. Unlike [%dt] above, an ICU date is free-form
  // text and not dateTime.
  auto date = detectIcuStylePlaceholders("{d, date, ::yyyyMMdd}");
  ASSERT_EQ(date.size(), 1u);
  EXPECT_EQ(date[0].dataType, PlaceholderDataType::freeFormText);
}

TEST(PlaceholderDetectorTest, RangesCountCharactersAndUtf16Units) {
  // U+1F600 is one character, two UTF-16 units and four bytes.
  auto found = detectTavrineStylePlaceholders("\U0001F600[%s]");
  ASSERT_EQ(found.size(), 1u);
  // The placeholder starts after one character, two units or four bytes. intRange and range hold
  // start and end, while nsRange holds location and length, hence {2, 4} and not {2, 6}.
  EXPECT_EQ(found[0].intRange, (IntRange{1, 5}));
  EXPECT_EQ(found[0].nsRange, (Utf16Range{2, 4}));
  EXPECT_EQ(found[0].range, (TextRange{4, 8}));

  // e + combining acute is one character of two units; CR LF is one character.
  found = detectPrintfStylePlaceholders("e\u0301\r\n%s \u00e9%d");
  ASSERT_EQ(found.size(), 2u);
  // This is %s: the accented e is character 0 and CR LF character 1, so it starts at character 2
  // but at unit 4.
  EXPECT_EQ(found[1].intRange, (IntRange{2, 4}));
  EXPECT_EQ(found[1].nsRange, (Utf16Range{4, 2}));
  EXPECT_EQ(found[0].intRange, (IntRange{6, 8}));
  EXPECT_EQ(found[0].nsRange, (Utf16Range{8, 2}));
  EXPECT_EQ(found[0].placeholderText, "%d");
}

TEST(PlaceholderDetectorTest, IllFormedUtf8IsSearchedAroundAndKeepsByteRanges) {
  // \xff and \xfe cannot start a sequence and \xc3 lacks its second byte. The two bad bytes before
  // the bracket become one U+FFFD each and keep their own byte offsets, so "[" is still reported
  // at byte 3.
  const std::string text = "a\xff\xfe[%s] \xc3";
  auto found = detectTavrineStylePlaceholders(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].range, (TextRange{3, 7}));
  EXPECT_EQ(found[0].placeholderText, "[%s]");
}

// A pattern enum whose second kind does not compile: detection keeps what the
// first kind found and tries no further kinds.
enum class BrokenPattern : int { good, broken, never };

}  // namespace

// The unnamed namespace is closed first because a specialisation has to be declared in a namespace
// that encloses the primary template, here tavrine.
template <>
struct CodedEnumTable<BrokenPattern> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<BrokenPattern, int>, 3> cases{{
      {BrokenPattern::good, 0},
      {BrokenPattern::broken, 1},
      {BrokenPattern::never, 2},
  }};
};

template <>
struct PlaceholderPatternTraits<BrokenPattern> {
  static constexpr PlaceholderStyleRules rules = PlaceholderStyleRules::native;
  // The second expression leaves its group open and so cannot compile. The third is valid and
  // would find "%f", which makes its absence from the result proof that the kinds stopped.
  static constexpr PlaceholderKind kinds[] = {
      {R"(\%s)", PlaceholderDataType::freeFormText, {}},
      {R"(\%(d)", PlaceholderDataType::integer, {}},
      {R"(\%f)", PlaceholderDataType::floatingPointNumber, {}},
  };
};

namespace {

TEST(PlaceholderDetectorTest, ExpressionThatDoesNotCompileStopsTheKinds) {
  testing::internal::CaptureStdout();
  // The kinds, not the text, are cut short: both "%s" are found, at bytes 0 and 9, although the
  // second stands after "%d" and "%f", which are missing.
  auto found = BasePlaceholderDetector<BrokenPattern>().detectPlaceholders("%s %d %f %s");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].range.start, 9u);
  EXPECT_EQ(found[1].range.start, 0u);
  EXPECT_NE(out.find("placeholder cannot be detected: "), std::string::npos) << out;
}

// A long run of braces makes the ICU kinds backtrack quadratically; the search
// gives up with a console line instead of hanging, and other texts still work.
TEST(PlaceholderDetectorTest, RunawaySearchStopsWithAConsoleLine) {
  testing::internal::CaptureStdout();
  // There is no closing brace, so no kind can match, and from each start the name part runs to the
  // end of the text before backing off.
  auto found = detectIcuStylePlaceholders(std::string(20'000, '{'));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(found.empty());
  EXPECT_NE(out.find("placeholder search stopped, it took too long"), std::string::npos);
  std::string large;
  // About 150,000 bytes, far longer than the text that was given up on. The spaces end each name
  // run early, so the search finishes and finds two placeholders per round, 10,000 in all.
  for (int i = 0; i < 5'000; ++i) large += "Hi {name}, {n, number} items. ";
  EXPECT_EQ(detectIcuStylePlaceholders(large).size(), 10'000u);
}

TEST(PlaceholderDetectorTest, ConcurrentCallsAgree) {
  // Mixes a labeled string, an integer, a float and a custom date format with a character outside
  // ASCII, so the comparison also covers offsets that differ between bytes, units and characters.
  const std::string text = "Hello [%1$s:name], you have [%2$d] messages worth [%.2f] \U0001F600 [%dtc\"HH\"]";
  const auto expected = detectTavrineStylePlaceholders(text);
  ASSERT_EQ(expected.size(), 4u);
  std::vector<std::thread> threads;
  // Atomic because four threads may add to it; text and expected are only read once the threads
  // run.
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      BasePlaceholderDetector<TavrinePlaceholderPattern> detector;
      for (int i = 0; i < 200; ++i) {
        // Compares whole components, so a difference in a single range or label counts as a
        // mismatch.
        if (detector.detectPlaceholders(text) != expected) ++mismatches;
        if (detectIcuStylePlaceholders("{a, number}").size() != 1) ++mismatches;
      }
    });
  }
  // The threads hold references to locals of this test, so they must end before the count is read
  // and the locals go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Real strings-file values: the native placeholders, bracketed last first the
// way the importers do it, come back as the same placeholders of the own style.
TEST(PlaceholderDetectorTest, CorpusStringsValuesRoundTripToOwnStyle) {
  auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "corpus not present";
  std::ifstream in(*corpus / "strings/NetNewsWire/en.lproj-Localizable.strings");
  if (!in) GTEST_SKIP() << "corpus file not present";
  std::string line;
  int values = 0;
  int placeholders = 0;
  while (std::getline(in, line)) {
    // "key" = "value";
    const auto separator = line.find("\" = \"");
    // Skips comments, blank lines and entries that do not fit on one line; the test needs a good
    // sample, not a full parser.
    if (!line.starts_with('"') || separator == std::string::npos || !line.ends_with("\";")) continue;
    // The separator is five bytes and the closing quote and semicolon two, which makes seven. For
    // "a" = "%d"; the separator is at 2 and the line has 11 bytes, so the value is the 2 bytes
    // from 7.
    const std::string value = line.substr(separator + 5, line.size() - separator - 7);
    ++values;
    // Inside this loop native and own are result lists that hide the helper and the detector of
    // the same names.
    const auto native = detectStringsFileStylePlaceholders(value);
    std::string bracketed = value;
    // Replacing from the end keeps the remaining ranges valid, since each replacement adds two
    // bytes. In "%1$@ of %@" bytes 8 to 10 are bracketed first, and 0 to 4 still fit afterwards.
    for (const auto& p : native) {
      EXPECT_EQ(value.substr(p.range.start, p.range.end - p.range.start), p.placeholderText);
      bracketed.replace(p.range.start, p.range.end - p.range.start, "[" + p.placeholderText + "]");
    }
    const auto own = detectTavrineStylePlaceholders(bracketed);
    // A differing count would make the index loop pair unrelated placeholders or run past native,
    // so the test stops here and prints the value.
    ASSERT_EQ(own.size(), native.size()) << value;
    for (std::size_t i = 0; i < own.size(); ++i) {
      // Both lists run last first, so equal indexes mean the same placeholder. The brackets must
      // change its text only, not its data type or position.
      EXPECT_EQ(own[i].placeholderText, "[" + native[i].placeholderText + "]");
      EXPECT_EQ(own[i].dataType, native[i].dataType);
      EXPECT_EQ(own[i].order, native[i].order);
    }
    placeholders += static_cast<int>(native.size());
  }
  // Without these floors a file in which no line passed the filter, or no value held a
  // placeholder, would let the test succeed without checking anything.
  EXPECT_GT(values, 10);
  EXPECT_GT(placeholders, 10);
}

}  // namespace
}  // namespace tavrine
