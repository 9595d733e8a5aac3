#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Tavrine/import/support/JsonDocument.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace json_document_tests {

using Json = nlohmann::json;

Json treeOf(std::string_view bytes, std::size_t maxDepth = 512) {
  const auto document = JsonDocument::read(bytes, maxDepth);
  return document ? document->root().toJson() : Json(Json::value_t::discarded);
}

// Our reader against nlohmann's own parse: the same tree, or both refuse.
void expectSameAsLibrary(std::string_view bytes) {
  const Json ours = treeOf(bytes);
  const Json theirs = Json::parse(bytes, nullptr, false);
  ASSERT_EQ(ours.is_discarded(), theirs.is_discarded()) << "input: " << bytes;
  if (ours.is_discarded()) return;
  EXPECT_EQ(ours.type(), theirs.type()) << bytes;
  EXPECT_EQ(ours, theirs) << bytes;
  // The types of numbers show in what is written back.
  EXPECT_EQ(ours.dump(), theirs.dump()) << bytes;
  std::string written;
  JsonDocument::read(bytes)->root().dump(written);
  EXPECT_EQ(written, theirs.dump()) << bytes;
}

TEST(JsonDocument, ReadsAndRefusesAsTheLibraryDoes) {
  using namespace std::string_literals;
  const std::string cases[] = {
      // documents and scalars
      R"({"sourceLanguage":"en","strings":{"a":{"localizations":{"de":{"stringUnit":{"state":"translated","value":"A"}}}}},"version":"1.0"})",
      " \t\r\n{ \"a\" : [ 1 , 2 , [ ] , { } ] } \n", "[]", "{}", "\"text\"", "true", "false", "null", "[true,false,null]",
      // names given twice: the last value, objects replaced whole
      R"({"b":1,"a":2,"b":3})", R"({"a":{"x":1},"a":{"y":2}})",
      // numbers: integers that fit stay integers, others become doubles
      "0", "-0", "12", "-12", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1.5", "-0.0", "1e3", "1E+3", "2.5e-3", "1e400", "-1e400", "1e-400", "01", "-", "-a",
      "1.", ".5", "1e", "1e+", "+1", "0x10", "1.5.2", "[1,]", "[,1]", "{\"a\":1,}", "{,}", "{\"a\" 1}", "{1:2}",
      // strings: escapes, surrogate pairs, control characters, UTF-8
      R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u20AC\ud83d\ude00")", R"("\u0000")", R"("\ud83d")", R"("\ude00")",
      R"("\ud83d\u0041")", R"("\ud83dx")", R"("\u12")", R"("\u12G4")", R"("\x41")", R"("\a")", "\"a\tb\"", "\"a\nb\"",
      "\"\x7F\"", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"", "\"\xF0\x80\x80\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xFF\"",
      "\"\xE2\x82\"", "\"unterminated", "\"a\\",
      // byte-order mark, NUL bytes and what follows the value
      "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF", "\xEF\xBB\xBF", "{}\0garbage"s, "{} \0\xFF"s, "\0{}"s, "[\0]"s,
      "\"a\0b\""s, "{} x", "{}{}", "", "   ", "tru", "truex", "nul", "[true false]", "{\"a\":1 \"b\":2}", "/* c */{}",
  };
  for (const auto& bytes : cases) expectSameAsLibrary(bytes);
}

// Long texts and runs of spaces are read eight bytes at a time: a byte that
// ends, escapes or breaks a text, or ends a run, at every place in a word.
TEST(JsonDocument, ReadsLongTextsAndIndentsAsTheLibraryDoes) {
  using namespace std::string_literals;
  const std::string breaks[] = {"\"", "\\n", "\\u00e9", "\t", "\n", "\x1F", "\0"s, "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\xC3", "\xFF", "\x7F", "~"};
  for (const auto& stop : breaks) {
    for (std::size_t at = 0; at < 20; ++at) {
      const std::string text = std::string(at, 'a') + stop + std::string(19 - at, 'b');
      expectSameAsLibrary("\"" + text + "\"");
      expectSameAsLibrary("{\"" + text + "\":1}");
    }
  }
  for (std::size_t spaces = 0; spaces < 20; ++spaces) {
    const std::string run(spaces, ' ');
    expectSameAsLibrary("{" + run + "\"a\"" + run + ":" + run + "\n\t" + run + "[1," + run + "\r\n2]" + run + "}" + run);
    expectSameAsLibrary("[" + run + "x]");
  }
}

// Objects out of name order, small and large, with repeated names.
TEST(JsonDocument, SortsMembersOfAnyCountAsTheLibraryDoes) {
  for (int members : {2, 3, 15, 16, 17, 40}) {
    std::string bytes = "{";
    for (int k = members; k-- > 0;) bytes += "\"m" + std::to_string(k % 7) + "_" + std::to_string(k % 3) + "\":" + std::to_string(k) + ",";
    bytes += "\"m0_0\":\"last\"}";
    expectSameAsLibrary(bytes);
  }
}

TEST(JsonDocument, DecimalPointOfTheLocaleIsNotTheFilesOwn) {
  // Qt sets the locale from the environment; a comma locale must not cut numbers.
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before ? before : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
  expectSameAsLibrary("[1.25,-2.5e1]");
  EXPECT_EQ(treeOf("1.25").get<double>(), 1.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(JsonDocument, RefusesWhatNestsDeeperThanAsked) {
  EXPECT_TRUE(JsonDocument::read("[[[1]]]", 3));
  EXPECT_FALSE(JsonDocument::read("[[[1]]]", 2));
  EXPECT_FALSE(JsonDocument::read(R"({"a":{"b":{}}})", 2));
}

// Members are seen in name order, each name once with its last value, as
// the library's object holds them; texts with escapes are decoded.
TEST(JsonDocument, MembersInNameOrderWithTheLastOfARepeatedName) {
  const auto document = JsonDocument::read(R"({"b":1,"c\u00e4":"x\ny","a":{"k":2},"b":[true],"d":"plain"})");
  ASSERT_TRUE(document);
  const auto root = document->root();
  EXPECT_EQ(root.size(), 4u);
  std::vector<std::string> names;
  root.forEachMember([&](std::string_view name, const JsonNode& value) {
    names.emplace_back(name);
    EXPECT_EQ(value.name(), name);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c\xC3\xA4", "d"}));
  EXPECT_EQ(root.firstMember().name(), "a");
  EXPECT_EQ(root.member("b").toJson(), Json::parse("[true]"));
  EXPECT_EQ(root.member("c\xC3\xA4").text(), "x\ny");
  EXPECT_EQ(root.member("d").text(), "plain");
  EXPECT_TRUE(root.member("a").isObject());
  EXPECT_FALSE(root.member("e"));
  EXPECT_FALSE(root.member("d").member("x"));
  EXPECT_EQ(root.member("d").size(), 0u);
  EXPECT_FALSE(root.member("a").firstMember().member("k"));
}

TEST(JsonDocument, CorpusCatalogsReadAsTheLibraryReadsThem) {
  const auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "corpus not present";
  int read = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*corpus)) {
    const auto extension = entry.path().extension();
    if (extension != ".xcstrings" && extension != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    SCOPED_TRACE(entry.path().string());
    expectSameAsLibrary(bytes.str());
    ++read;
  }
  EXPECT_GT(read, 0);
}

}  // namespace json_document_tests
}  // namespace tavrine
