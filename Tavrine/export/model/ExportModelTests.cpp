/*
 * Pins down the values the export relies on: raw numbers of enums, results per file, options and
 * paths per format, blank translations, joined texts and the equality of document contents. Most
 * expectations are literals, so a change in a table or an enum shows up here first. The tests need
 * no order among themselves; the last one changes HOME for the whole process and sets it again
 * before it ends.
 */
#include <gtest/gtest.h>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/model/BodyText.h"
#include "Tavrine/export/model/ExportOptionAvailability.h"
#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/model/LocalizableContent.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "platform/strings/Strings.h"
#include "testsupport/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavrine::export_model_tests {
namespace export_model_tests {

using namespace tavrine::test;

// The numbers and the identity are written out, so renumbering a case fails here even if the code
// still agrees with itself.
TEST(ExportModel, RawValuesOfFormatsResultsAndCompanions) {
  EXPECT_EQ(fromRaw<SupportedExportFile>(0), SupportedExportFile::unsupported);
  // A number without a case gives an empty result instead of some default case.
  EXPECT_FALSE(fromRaw<SupportedExportFile>(1));
  EXPECT_EQ(toRaw(SupportedExportFile::appleStrings), 88);
  EXPECT_EQ(identity(SupportedExportFile::unityXliff), "9uFO3Lc6rQDxE4U6Cjm5");
  EXPECT_EQ(exportFormatIconName(SupportedExportFile::xcodeStringCatalog), exportFormatIconName(SupportedExportFile::appleStrings));
  EXPECT_EQ(exportFormatIconName(SupportedExportFile::variousLocalizableDocument), "icon_file_flat");
  EXPECT_FALSE(fromRaw<SingleContentExportResult>(9));
  // The same number can be valid in one enum and not in another: 9 is a companion file here but no
  // export result above.
  EXPECT_EQ(fromRaw<AssociatedExportFile>(9), AssociatedExportFile::appleStringsDictFile);
  EXPECT_FALSE(fromRaw<AssociatedExportFile>(8));
  EXPECT_EQ(name(SingleContentExportResult::fileEncodingFailed), platform::strings::localized("file_encoding_failed"));
}

TEST(ExportModel, ResultsPerFile) {
  const ExportFileAndTargetLanguage main{exportLanguage("de"), SupportedExportFile::appleStrings, std::nullopt, "a"};
  auto companion = main;
  // The companion differs from the main file in this field only, so both equality and the hash
  // have to include it. Otherwise the two files would share one entry in the results.
  companion.associatedExportFile = AssociatedExportFile::appleStringsDictFile;
  EXPECT_NE(main, companion);
  EXPECT_NE(std::hash<ExportFileAndTargetLanguage>()(main), std::hash<ExportFileAndTargetLanguage>()(companion));
  EditableTextExportResult result;
  result.record(main, SingleContentExportResult::fileCannotBeWritten);
  result.record(companion, SingleContentExportResult::success);
  result.record(main, SingleContentExportResult::success);  // the later result of one file wins
  EXPECT_EQ(result.exportResults.size(), 2u);
  // Every call to record is counted, so three calls give 3 although only two files have an entry.
  // The counters therefore do not follow a result that is replaced later.
  EXPECT_EQ(result.numberOfFilesWithIssues + result.numberOfFilesWithoutIssues, 3);
  // Only the last result of a file decides: main failed first and then succeeded, so it is no
  // longer listed.
  EXPECT_TRUE(filesWithIssues(result).empty());
  auto other = result;
  // The way of delivery is part of equality, even when all the results agree.
  other.fileDelivery = ExportFileDelivery::zipArchive;
  EXPECT_NE(result, other);
}

TEST(ExportModel, OptionsPerFormatAndDefaultPaths) {
  const ExportOptionAvailabilityCalculatorImpl calculator;
  const auto csv = calculator.availability(SupportedExportFile::csv);
  EXPECT_EQ(csv.headerRowOption, HeaderRowOption::canHaveHeaderRow(1));
  EXPECT_EQ(csv.delimiterOption, DelimiterOption::hasDelimiter(","));
  EXPECT_EQ(csv.fieldEnclosedByOption, OptionalEscapeCharacter::character("\""));
  EXPECT_EQ(csv.fileEncodingOptions.size(), 3u);
  EXPECT_EQ(csv.newLineOptions, (std::vector<NewLine>{NewLine::unixStyle, NewLine::windowsStyle}));
  // Going through all cases means that a newly added format must also report these three options
  // as not applicable, or be exempted here like CSV.
  for (const auto format : allCases<SupportedExportFile>()) {
    if (format == SupportedExportFile::csv) continue;
    const auto offered = calculator.availability(format);
    EXPECT_EQ(offered.headerRowOption, HeaderRowOption::notApplicable());
    EXPECT_EQ(offered.delimiterOption, DelimiterOption::notApplicable());
    EXPECT_EQ(offered.fieldEnclosedByOption, OptionalEscapeCharacter::notApplicable());
  }
  EXPECT_TRUE(calculator.availability(SupportedExportFile::unrealEnginePo).defaultTableNameOption.isNotApplicable());
  EXPECT_TRUE(calculator.availability(SupportedExportFile::variousLocalizableDocument).defaultTableNameOption.isNotApplicable());
  EXPECT_EQ(calculator.availability(SupportedExportFile::unityXliff).fileVersionOptions,
            (std::vector<SupportedFileVersion>{SupportedFileVersion::version1_2, SupportedFileVersion::version2_0}));

  // Passing the prefix keeps these expectations independent of the home folder of the machine that
  // runs them.
  const DynamicPathHelperImpl helper("~/Documents/");
  EXPECT_EQ(helper.defaultPathTemplate(SupportedExportFile::appleStrings, ExportFileDelivery::fileSystem),
            "~/Documents/{project_name}/src/{language_tag}.lproj/{table_name}.strings");
  // Repository paths start at "/" and leave the prefix out. The base path has the plain "values"
  // folder, with no language in it.
  EXPECT_EQ(helper.defaultBasePathTemplate(SupportedExportFile::androidXml, ExportFileDelivery::gitRepository),
            "/{project_name}/src/res/values/{table_name}.xml");
  EXPECT_EQ(helper.defaultPathTemplate(SupportedExportFile::unsupported, ExportFileDelivery::zipArchive), "");
  const auto strings = helper.pathDescription(SupportedExportFile::appleStrings, ProjectKeyType::editableText);
  const auto json = helper.pathDescription(SupportedExportFile::json, ProjectKeyType::editableText);
  // The Apple hint is the general one with a further sentence after a space, so a change to the
  // shared text reaches both.
  EXPECT_EQ(strings.text, json.text + " " + platform::strings::localized("additional_information_for_apple_strings_file"));
  EXPECT_NE(helper.pathDescription(SupportedExportFile::json, ProjectKeyType::localizableAssets).helpLink, json.helpLink);
  // The hint tells of every placeholder the format's own paths use.
  using F = SupportedExportFile;
  for (F f : {F::appleStrings, F::xcodeStringCatalog, F::json, F::csv, F::unrealEnginePo, F::androidXml,
              F::visualStudioResources, F::unityXliff, F::variousLocalizableDocument}) {
    // The hint depends on the kind of key as well as the format, and the document format is
    // checked against the one for assets.
    const auto kind = f == F::variousLocalizableDocument ? ProjectKeyType::localizableAssets : ProjectKeyType::editableText;
    const std::string hint = helper.pathDescription(f, kind).text;
    for (auto d : {ExportFileDelivery::zipArchive, ExportFileDelivery::fileSystem, ExportFileDelivery::gitRepository}) {
      const std::string path = helper.defaultPathTemplate(f, d);
      // Walks from one opening brace to the next and cuts out each placeholder with its braces. In
      // "/{project_name}/src" the braces are at 1 and 14, so 14 characters are taken:
      // "{project_name}".
      for (auto open = path.find('{'); open != std::string::npos; open = path.find('{', open + 1)) {
        const std::string token = path.substr(open, path.find('}', open) - open + 1);
        EXPECT_NE(hint.find(token), std::string::npos) << token << " in " << path;
      }
    }
  }
}

TEST(ExportModel, BlankValuesPerLanguageAndCategory) {
  ProjectViewModel project;
  project.baseLanguage = exportLanguage("en");
  project.additionalLanguages = {exportLanguage("zh_Hans"), exportLanguage("de")};
  // Value ids have the form language|~|category, and the lookups below depend on exactly that
  // spelling.
  const EmptyTranslationsGeneratorImpl generator(project, "me");
  const auto targets = generator.blankTargetValues();
  const auto plurals = generator.blankTargetPluralValues();
  // One singular value for each additional language, filed under a category the language has:
  // "one" for German, but "other" for Chinese, which has no "one".
  EXPECT_EQ(targets.size(), 2u);
  EXPECT_TRUE(targets.contains("zh_Hans|~|other"));
  EXPECT_TRUE(targets.contains("de|~|one"));
  EXPECT_TRUE(plurals.contains("zh_Hans|~|other"));
  EXPECT_TRUE(plurals.contains("de|~|one") && plurals.contains("de|~|other"));
  // Chinese contributes one category and German two, which makes 3; the base language is not among
  // the targets.
  EXPECT_EQ(plurals.size(), 3u);
  for (const auto& [id, value] : plurals) {
    EXPECT_FALSE(value.isBaseValue);
    // All values of one batch carry the same date, so comparing each with the first is enough.
    EXPECT_EQ(value.creationDate, plurals.begin()->second.creationDate);
    EXPECT_EQ(value.modifiedDate, value.creationDate);
    EXPECT_EQ(value.createdBy, "me");
    EXPECT_TRUE(value.phrase.string.empty());
    EXPECT_EQ(value.providedBy, TranslationProvidedBy::human);
  }
  for (const auto& [id, value] : generator.blankBasePluralValues()) EXPECT_TRUE(value.isBaseValue);
  // Without additional languages there is nothing to fill, and the result is empty, with no entry
  // for the base language.
  project.additionalLanguages.clear();
  EXPECT_TRUE(EmptyTranslationsGeneratorImpl(project, "me").blankTargetPluralValues().empty());
}

TEST(ExportModel, BodyTextAndJoiningNonBlankTexts) {
  EXPECT_EQ(bodyTextAttributes().size(), 2u);
  EXPECT_TRUE(bodyTextAttributes().contains("font") && bodyTextAttributes().contains("foregroundColor"));
  // The run covers all four characters of "Body", so its shift after joining can be checked below.
  const AttributedText bold("Body", {{0, 4, "font", "bold"}});
  // The line feed is written only between two parts that are not blank. A part made of spaces or a
  // lone line feed counts as blank and vanishes whole, so "Title" with "\n" stays "Title".
  struct Row {
    AttributedText receiver, other;
    bool newline;
    std::string joined;
  } rows[] = {
      {"+", "49", false, "+49"},
      {"+", "", true, "+"},
      {"   ", "Body", true, "Body"},
      {"Title", "Body", true, "Title\nBody"},
      {"Title", "\n", true, "Title"},
      {" ", "\n", true, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(appendingNonBlank(row.receiver, row.other, row.newline).string, row.joined) << row.joined;
  }
  const auto joined = appendingNonBlank("Title", bold, true);
  ASSERT_EQ(joined.runs.size(), 1u);
  // "Title" and the line feed take six characters, so the run that began at 0 now begins at 6.
  EXPECT_EQ(joined.runs[0].start, 6u);
  // The attributes of a blank part go with it: the run on the space must not survive in the empty
  // result.
  EXPECT_EQ(appendingNonBlank(AttributedText(" ", {{0, 1, "font", "x"}}), " ", false), AttributedText());
}

TEST(ExportModel, DocumentExtensionAndEquality) {
  LocalizableContentViewModel content;
  // Only what follows the last dot counts, so "report.final.pdf" gives "pdf". A name without a dot
  // has no extension, while one that ends in a dot has an empty one.
  for (const auto& [name, extension] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"report.final.pdf", "pdf"}, {"README", std::nullopt}, {"archive.", ""}}) {
    content.fileName = name;
    EXPECT_EQ(fileExtension(content), extension) << name;
  }
  auto cached = content;
  // Where a document is cached is part of its equality, so a copy that gained a local path counts
  // as changed.
  cached.localUrl = "/cache/a";
  EXPECT_NE(cached, content);
  auto pending = content;
  // A dropped file that is still pending must change both equality and the hash, although the file
  // name stays the same.
  pending.tempFileReference = DroppedFileHandle{"bytes", "a.pdf", SupportedFileUti::pdf};
  EXPECT_NE(pending, content);
  EXPECT_NE(std::hash<LocalizableContentViewModel>()(pending), std::hash<LocalizableContentViewModel>()(content));
}

// Folder templates start in a folder this desktop has: its documents, else home.
TEST(ExportModel, FolderTemplatesStartInTheDesktopsDocumentsFolder) {
  // Copied into a string at once, because the setenv below may invalidate the pointer that getenv
  // returned.
  const auto savedHome = std::string(std::getenv("HOME") ? std::getenv("HOME") : "");
  const auto home = test::makeTempDir("documents-prefix");
  setenv("HOME", home.c_str(), 1);
  const auto apple = SupportedExportFile::appleStrings;
  // The new home has no Documents folder yet, so the template starts in the home folder itself.
  EXPECT_EQ(DynamicPathHelperImpl().defaultPathTemplate(apple, ExportFileDelivery::fileSystem),
            "~/{project_name}/src/{language_tag}.lproj/{table_name}.strings");
  std::filesystem::create_directories(home / "Documents");
  // The folder is looked for on every call and not remembered, so creating it changes the answer
  // within the same process.
  EXPECT_EQ(DynamicPathHelperImpl::desktopDocumentsPrefix(), "~/Documents/");
  // A prefix without a slash at its end gets one before the template is added.
  EXPECT_EQ(DynamicPathHelperImpl("/srv/exports").defaultBasePathTemplate(apple, ExportFileDelivery::fileSystem),
            "/srv/exports/{project_name}/src/Base.lproj/{table_name}.strings");
  EXPECT_EQ(DynamicPathHelperImpl("/srv/exports").defaultPathTemplate(apple, ExportFileDelivery::gitRepository),
            "/{project_name}/src/{language_tag}.lproj/{table_name}.strings");
  // The checks above are all EXPECT, which carry on after a failure, so this line is reached and
  // later tests do not inherit the temporary home.
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace export_model_tests
}  // namespace tavrine::export_model_tests
