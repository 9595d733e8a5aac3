/*
 * Checks the search marks, their colours, the brightness test and the equality of the list's value
 * types. The highlighter tests run against ICU's default locale and, for the colour, against the
 * real module bundle, so both have to be available when the tests run.
 */
#include "CountryDatabase/TextHighlighter.h"

#include <gtest/gtest.h>

using namespace tavrine::countries;

namespace text_highlighter_tests {

// A run reduced to its range, so that the tables below need not repeat colour and stroke width.
struct Mark {
  size_t location, length;
  bool operator==(const Mark&) const = default;
};

// Keeps the order of the runs, which is the order of the terms and not of their places in the
// text.
std::vector<Mark> marks(const HighlightedText& text) {
  std::vector<Mark> out;
  for (const auto& run : text.runs) out.push_back({run.location, run.length});
  return out;
}


// Offsets count UTF-16 units: Ö is one, so "REICH" starts at 5, though its UTF-8 byte offset is 6.
// The term "xyz" matches nothing and leaves no gap before the run of "nev".
TEST(TextHighlighterTest, FirstMatchOfEachTerm) {
  TextHighlighterImpl highlighter;
  const struct {
    const char* text;
    std::vector<std::string> terms;
    std::vector<Mark> expected;
  } cases[] = {
      {"Österreich", {"ost"}, {{0, 3}}},
      {"Österreich", {"REICH"}, {{5, 5}}},
      {"Österreich", {"ost", "ost"}, {{0, 3}}},
      {"Saint Kitts and Nevis", {"s"}, {{0, 1}}},
      {"Saint Kitts and Nevis", {"xyz", "nev"}, {{16, 3}}},
      {"Côte d'Ivoire", {}, {}},
  };
  for (const auto& c : cases) {
    const auto result = highlighter.highlight(c.text, c.terms);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(marks(result), c.expected) << c.text;
    for (const auto& run : result.runs) EXPECT_EQ(run.strokeWidth, -3.0);
  }
}

// The unset colour has to be tested first, since setHighlightColor replaces the bundle's colour
// for later calls.
TEST(TextHighlighterTest, Colours) {
  TextHighlighterImpl highlighter;
  const auto fromBundle = highlighter.highlight("France", {"fr"}).runs.at(0).backgroundColor;
  EXPECT_EQ(fromBundle, moduleBundle().namedColor("color_search_text_background"));
  highlighter.setHighlightColor(Rgba{1, 0, 0, 1});
  EXPECT_EQ(highlighter.highlight("France", {"fr"}).runs.at(0).backgroundColor, (Rgba{1, 0, 0, 1}));

  const struct {
    std::optional<Rgba> color;
    bool bright;
  } cases[] = {{Rgba{1, 1, 1, 1}, true},        {Rgba{0, 0, 0, 1}, false}, {Rgba{0.5, 0.5, 0.5, 1}, false},
               {Rgba{1, 1, 0, 1}, true},        {Rgba{0, 0, 1, 1}, false}, {Rgba{0, 0, 4, 1}, false},
               {Rgba{0.2, 0.9, 0.2, 1}, true}, {std::nullopt, false}};
  for (const auto& c : cases) EXPECT_EQ(isPerceivedBright(c.color), c.bright);
}

// The two countries differ only in their last argument and must still compare and hash alike.
TEST(ListValuesTest, EqualityAndHash) {
  const auto a = std::make_shared<Country>("FRA", "France", "FR", std::vector<AddressLabel>{}, true, "A");
  const auto b = std::make_shared<Country>("FRA", "France", "FR", std::vector<AddressLabel>{}, true, "B");
  const CellSelectionMeta first{a, true, {0, 3}, false, true};
  CellSelectionMeta second{b, true, {0, 3}, false, true};
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::hash<CellSelectionMeta>()(first), std::hash<CellSelectionMeta>()(second));
  second.isInitiatedByUser = false;
  EXPECT_NE(first, second);

  const FooterViewModel x{"f", "one"};
  const FooterViewModel y{"f", "two"};
  EXPECT_NE(x, y);
  EXPECT_EQ(x.id, y.id);
}
}  // namespace text_highlighter_tests
