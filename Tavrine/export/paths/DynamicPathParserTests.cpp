/*
 * Checks how export path templates turn into concrete paths. DynamicPathParserImpl fills in tokens
 * and the home folder, and also finds the fixed folder in front of the first token.
 * relativeExportPath then reduces an expanded path to one below an export root, or yields nothing,
 * and pluralDictionaryPath derives the stringsdict path that goes with an Apple strings file. The
 * parsers here get the home "/home/me", so the expected texts can spell it out.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine::dynamic_path_parser_tests {
namespace dynamic_path_parser_tests {

using test::exportLanguage;

TEST(DynamicPathParser, ExpandsTokensAndHome) {
  const DynamicPathParserImpl parser("/home/me");
  // A locale with a region makes the four spellings differ: pt_BR, pt-BR, b+pt+BR and pt-rBR.
  const auto ptBR = exportLanguage("pt_BR");
  EXPECT_EQ(parser.expand("/{locale_id}/{language_tag}/{android_language_tag}/{android_locale_id}/{table_name}.x",
                          std::nullopt, "Game", ptBR, nullptr, nullptr, std::string("T")),
            "/pt_BR/pt-BR/b+pt+BR/pt-rBR/T.x");
  EXPECT_EQ(parser.expand("{android_locale_id}", std::nullopt, "", exportLanguage("de"), nullptr, nullptr, std::nullopt),
            "de");
  // The name after the leading tilde goes with it: "~user" as a whole becomes "/home/me".
  EXPECT_EQ(parser.expand("~user/exports/{locale_id}", std::nullopt, "", exportLanguage("en_GB"), nullptr, nullptr,
                          std::nullopt),
            "/home/me/exports/en_GB");
  EXPECT_EQ(parser.expand("~/a~b", std::nullopt, "", ptBR, nullptr, nullptr, std::nullopt), "/home/me/a/home/meb");
  // Tokens without a value stay as written.
  EXPECT_EQ(parser.expand("/{project_name}/{key}/{table_name}", std::nullopt, "Game", ptBR, nullptr, nullptr,
                          std::nullopt),
            "/Game/{key}/{table_name}");
  LocalizableContentViewModel doc;
  // With two dots in the name, {file_name} gives it whole, while {file_extension} gives what
  // follows the last dot, "mp4".
  doc.fileName = "intro.video.mp4";
  // Attributes act as extra tokens named by their keys; a blank value counts as no value, so
  // {blank} stays as written.
  const std::map<std::string, std::string> attributes{{"team", "core"}, {"blank", " "}};
  EXPECT_EQ(parser.expand("/{key}/{file_name}.{locale_id}.{file_extension}/{team}/{blank}", std::string("k1"), "P",
                          ptBR, &doc, &attributes, std::nullopt),
            "/k1/intro.video.mp4.pt_BR.mp4/core/{blank}");
}

TEST(DynamicPathParser, TokenValuesNeverLeaveTheirComponent) {
  const DynamicPathParserImpl parser("/home/me");
  const auto de = exportLanguage("de");
  const std::map<std::string, std::string> attributes{{"team", "../../etc"}};
  const auto path = parser.expand("/out/{project_name}/{key}/{team}/{table_name}.json", std::string("../x/y"),
                                  "/abs/../..", de, nullptr, &attributes, std::string("a\\b/../c"));
  // A ".." component would leave this empty, so it is asserted before the dereference below.
  const auto relative = relativeExportPath(path);
  ASSERT_TRUE(relative);
  // out, project, key, team, table: five components, none of them "..".
  std::vector<std::string> parts;
  std::stringstream stream(*relative);
  for (std::string part; std::getline(stream, part, '/');) parts.push_back(part);
  // A separator surviving inside a value would raise this count even if no part were "..".
  ASSERT_EQ(parts.size(), 5u) << *relative;
  for (const auto& part : parts) EXPECT_NE(part, "..") << *relative;
}

TEST(DynamicPathParser, RelativeExportPathRefusesEscapes) {
  // "/a/../b" is refused although it would resolve to "b": dot-dot is not resolved. A backslash
  // separates components too, and a path with no component left has no result.
  struct Row {
    std::string path;
    std::optional<std::string> expected;
  } rows[] = {
      {"/res/values-de/strings.xml", "res/values-de/strings.xml"},
      {"//a/./b//c.json", "a/b/c.json"},
      {"/a/../b", std::nullopt},
      {"..", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(relativeExportPath(row.path), row.expected) << row.path;
}

TEST(DynamicPathParser, FixedFolder) {
  const DynamicPathParserImpl parser("/home/me");
  // The template is cut at its first token and back to the last whole folder, without trailing
  // slashes.
  EXPECT_EQ(parser.fixedFolderUrl("/Users/me/out//{language_tag}/x.json"), "/Users/me/out");
  EXPECT_EQ(parser.fixedFolderUrl("{locale_id}.lproj/Localizable.strings"), "/");
  EXPECT_EQ(parser.fixedFolderUrl("  exports/{locale_id}/file.json "), "/exports");
  EXPECT_EQ(parser.fixedFolderUrl("~/Documents/{project_name}/x"), "/home/me/Documents");
}

TEST(DynamicPathParser, PluralDictionaryPath) {
  const auto apple = SupportedExportFile::appleStrings;
  EXPECT_EQ(pluralDictionaryPath("/exports/Localizable.strings", apple), "/exports/Localizable.stringsdict");
  EXPECT_EQ(pluralDictionaryPath("/exports/en.txt", apple), "/exports/en.stringsdict");
  EXPECT_EQ(pluralDictionaryPath("/exports/en/", apple), "/exports/en/Localizable.stringsdict");
  // Without an extension or trailing slash, "en" counts as a file name and is replaced, not
  // extended.
  EXPECT_EQ(pluralDictionaryPath("/exports/en", apple), "/exports/Localizable.stringsdict");
  EXPECT_EQ(pluralDictionaryPath("/de.lproj/en", apple), "/de.lproj/Localizable.stringsdict");
  EXPECT_EQ(pluralDictionaryPath("/exports/a.strings", SupportedExportFile::json), std::nullopt);
}

}  // namespace dynamic_path_parser_tests
}  // namespace tavrine::dynamic_path_parser_tests
