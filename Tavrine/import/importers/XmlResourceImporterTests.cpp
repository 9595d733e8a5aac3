/*
 * Feeds whole XLIFF and RESX documents, taken from fixtures or built in the code, to the two
 * importers and checks the keys and the import status that come out. Most tests go through a small
 * helper that wraps one document with a language and a requested version, so the first entry of
 * importedFiles is the status of that document. Tests that need ICU placeholders or plurals set up
 * the import file themselves. A status counts imported units first and skipped ones second, so a
 * unit lost without notice shows up in the numbers even where no test looks for its key. The
 * rejection tests compare the exact reason, which also pins the order in which the importers check
 * a document.
 */
#include <gtest/gtest.h>

#include <map>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"

namespace tavrine {
namespace xml_resource_importer_tests {

using namespace tavrine::test;

// The import context has "en" as base language, so the default "de" reads targets, while passing
// "en" makes the same document yield its sources.
FileImportResult importXliff(const std::string& contents, SupportedFileVersion version, const std::string& localeId = "de") {
  auto file = importFile(contents, SupportedImportFile::xliff, localeId);
  // This is the version the caller asks for, not the one the document declares. The importer
  // compares the two, so tests can make them disagree.
  file.fileSpecs.fileVersion = version;
  return XliffFileImporter().importFiles({file}, importContext("en"));
}

// The language is fixed to "de", and the requested version defaults to 2.0, the one the accepted
// documents here declare in their resheader.
FileImportResult importResx(const std::string& contents, SupportedFileVersion version = SupportedFileVersion::version2_0) {
  auto file = importFile(contents, SupportedImportFile::resourcesFile, "de");
  file.fileSpecs.fileVersion = version;
  return ResourcesFileImporter().importFiles({file}, importContext("en"));
}

TEST(XliffFileImporter, Version12UnitsGroupsAndAttributes) {
  const auto result = importXliff(importFixture("xliff/v12.xlf"), SupportedFileVersion::version1_2);
  // Some literals are split after a hex escape because C++ reads as many hex digits as follow:
  // "\x96ffnen" would take both f's into the escape. The "markup" row shows that a target with an
  // inline element keeps its raw form, with the &amp; and the CDATA wrapper still in place.
  struct Row {
    std::string key, text;
  } rows[] = {
      {"Title", "Titel"},          {"spaces", "Leerzeichen"}, {"markup", "Tippe <g id=\"1\">Sichern</g> &amp; <![CDATA[<fertig>]]>"},
      {"untranslated", ""},        {"menu.open", "\xC3\x96" "ffnen"}, {"outside", "au\xC3\x9F" "en"},
      {"second", "zwei"},
  };
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    // ASSERT leaves the test here, as the next line dereferences the pointer.
    ASSERT_NE(key, nullptr) << row.key;
    EXPECT_EQ(textOf(*key, "de", "one"), row.text) << row.key;
  }
  // The loop proves that each row has a key. The equal count proves that there are no others.
  EXPECT_EQ(result.convertedKeys.size(), std::size(rows));
  const auto* title = findKey(result, "Title");
  EXPECT_EQ(title->description.string, "First note\nSecond note");
  // The whole map is compared, so an additional attribute, such as a group id on a unit outside
  // any group, fails as well.
  EXPECT_EQ(title->customAttributes(), (std::map<std::string, std::string>{{"file_name", "Main.strings"},
                                                                          {"file_id", "f1"},
                                                                          {"file_url", "http://example.com/main"},
                                                                          {"key_id", "42"}}));
  EXPECT_EQ(findKey(result, "spaces")->customAttributes().count("key_id"), 0u);
  const auto& menu = findKey(result, "menu.open")->customAttributes();
  EXPECT_EQ(menu.at("group_id"), "g1");
  EXPECT_EQ(menu.at("group_name"), "Menu");
  EXPECT_EQ(findKey(result, "outside")->customAttributes().count("group_id"), 0u);
  // The second file has no name of its own and keeps the first one's.
  EXPECT_EQ(findKey(result, "second")->customAttributes().at("file_name"), "Main.strings");
  // 9 closing tags: the unit without id and the nested group's unit are not imported.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(7, 2));

  // The same document in the base language: "untranslated" had an empty German text above, and now
  // gives its source both as the English text and as the base phrase.
  const auto base = importXliff(importFixture("xliff/v12.xlf"), SupportedFileVersion::version1_2, "en");
  EXPECT_EQ(textOf(*findKey(base, "untranslated"), "en", "one"), "Only source");
  EXPECT_EQ(findKey(base, "untranslated")->basePhrase.string, "Only source");
}

// Shapes of real files, each a small fixture: the keys and values read.
TEST(XliffFileImporter, RealFileShapes) {
  const struct {
    std::string fixture;
    std::map<std::string, std::string> values;  // key name: German text
  } rows[] = {
      // An app's and its extensions' Info.plist strings: one key per <file>.
      {"xliff/files-same-id.xlf",
       {{"CFBundleDisplayName", "App"},
        {"NSCameraUsageDescription", "Fotos zum Teilen aufnehmen."},
        {"NotificationService/en.lproj/InfoPlist.strings::CFBundleDisplayName", "Mitteilungsdienst"},
        {"ShareExtension/en.lproj/InfoPlist.strings::CFBundleDisplayName", "Teilen-Erweiterung"}}},
      // xml:space="preserve" on the unit or a group keeps the ends; "default" and no word on it trim them.
      {"xliff/space-preserve.xlf",
       {{"label.with.ideographic.space", "\xE5\x90\x8D\xE5\x89\x8D\xEF\xBC\x9A\xE3\x80\x80"},
        {"read.more", "Weiterlesen "},
        {"trimmed.again", "gepolstert"},
        {"not.preserved", "Umbrochen"}}},
      // "[%@]" in a file of ICU arguments is text: its bracket carries the mark no placeholder holds.
      {"xliff/literal-brackets.xlf",
       {{"reply.to", "Antwort an [\xE2\x81\xA0%@]"}, {"count.and.name", "[{0}] Eintr\xC3\xA4ge f\xC3\xBCr [\xE2\x81\xA0%1$@]"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fixture);
    // As an XLIFF file is read by default: placeholders are ICU arguments.
    auto file = importFile(importFixture(row.fixture), SupportedImportFile::xliff, "de");
    file.fileSpecs.fileVersion = SupportedFileVersion::version1_2;
    file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::icuStyle;
    const auto result = XliffFileImporter().importFiles({file}, importContext("en"));
    std::map<std::string, std::string> values;
    // Two keys with the same id would fall together in this map. The status below counts units
    // instead, so such a pair still fails there.
    for (const auto& key : result.convertedKeys) values[key.id] = textOf(key, "de", "one");
    EXPECT_EQ(values, row.values);
    EXPECT_EQ(result.importedFiles.at(0).status, ImportFileStatus::fullyImported(static_cast<int>(row.values.size())));
  }
}

TEST(XliffFileImporter, Version20) {
  const auto result = importXliff(importFixture("xliff/v20.xlf"), SupportedFileVersion::version2_0, "fr");
  // The exact count matters beside the lookups below, since a segment taken for a unit of its own
  // would add a key.
  ASSERT_EQ(result.convertedKeys.size(), 3u);
  const auto* title = findKey(result, "Title");
  ASSERT_NE(title, nullptr);
  // Every segment, with the ignorable text between them.
  EXPECT_EQ(textOf(*title, "fr", "one"), "Titre Deuxi\xC3\xA8me");
  EXPECT_EQ(title->description.string, "N1\nN2");
  EXPECT_EQ(title->customAttributes().at("key_id"), "u1");
  EXPECT_EQ(title->customAttributes().at("file_id"), "f1");
  EXPECT_EQ(findKey(result, "u2")->customAttributes().at("group_name"), "Grp");
  EXPECT_EQ(findKey(result, "u3")->customAttributes().at("file_name"), "A");
  EXPECT_EQ(findKey(result, "u3")->customAttributes().at("file_id"), "f2");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(3));
}

// Escaped markup (or a CDATA section) is text: the characters it means, the
// key marked so that the export escapes them again; inline elements stay markup.
TEST(XliffFileImporter, EscapedMarkupIsTheTextItMeans) {
  const auto v20 = importXliff(importFixture("xliff/escaped-markup-2.0.xlf"), SupportedFileVersion::version2_0, "de");
  const auto* italic = findKey(v20, "italic");
  ASSERT_NE(italic, nullptr);
  EXPECT_EQ(textOf(*italic, "de", "one"), "Dr\xC3\xBC" "cke <i>Sichern</i>");
  EXPECT_EQ(italic->customAttributes().at("xliff_character_data"), "true");
  EXPECT_FALSE(findKey(v20, "plain")->customAttributes().count("xliff_character_data"));
  // Neither target mixes the two kinds of content. The first is character data alone, so the CDATA
  // wrapper goes and the key is marked. The second holds a real element, so its tags stay in the
  // text and there is no mark.
  const auto v12 = importXliff(
      "<xliff version=\"1.2\"><file original=\"a\"><body>"
      "<trans-unit id=\"cdata\"><source>s</source><target><![CDATA[<b>fett</b>]]></target></trans-unit>"
      "<trans-unit id=\"inline\"><source>s</source><target>Tippe <g id=\"1\">hier</g></target></trans-unit>"
      "</body></file></xliff>",
      SupportedFileVersion::version1_2, "de");
  EXPECT_EQ(textOf(*findKey(v12, "cdata"), "de", "one"), "<b>fett</b>");
  EXPECT_EQ(findKey(v12, "cdata")->customAttributes().at("xliff_character_data"), "true");
  EXPECT_EQ(textOf(*findKey(v12, "inline"), "de", "one"), "Tippe <g id=\"1\">hier</g>");
  EXPECT_FALSE(findKey(v12, "inline")->customAttributes().count("xliff_character_data"));
}

// A large file's keys are built on several threads, ICU plurals among
// them: in file order, each with its own values.
TEST(XliffFileImporter, LargeFilesKeepTheirOrderAndTheirPlurals) {
  constexpr int kUnits = 6000;
  std::string xliff = "<?xml version=\"1.0\"?><xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                      "<file original=\"Main\" source-language=\"en\" target-language=\"de\"><body>";
  for (int i = 0; i < kUnits; ++i) {
    const auto n = std::to_string(i);
    // Every third unit from 2 on is a plural, so plain and plural keys alternate through the whole
    // file. The number goes into both forms, which makes a text that landed on the wrong key
    // visible.
    const std::string target =
        i % 3 == 2 ? "{count, plural, one {# Datei " + n + "} other {# Dateien " + n + "}}" : "Text " + n;
    xliff += "<trans-unit id=\"u" + n + "\"><source>s</source><target>" + target + "</target><note>Note " + n +
             "</note></trans-unit>";
  }
  auto file = importFile(xliff + "</body></file></xliff>", SupportedImportFile::xliff, "de");
  file.fileSpecs.fileVersion = SupportedFileVersion::version1_2;
  // Plurals need this setting along with the ICU placeholder pattern, as the test expects the
  // plural target to be split into forms and its # to become a placeholder.
  file.fileSpecs.pluralHandling = SupportedPluralHandling::icu;
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::icuStyle;
  const auto result = XliffFileImporter().importFiles({file}, importContext("en"));
  ASSERT_EQ(result.convertedKeys.size(), std::size_t(kUnits));
  for (int i = 0; i < kUnits; ++i) {
    const auto n = std::to_string(i);
    // Keys are taken by position, not looked up by name, because the order is what is being
    // tested.
    const auto& key = result.convertedKeys[i];
    ASSERT_EQ(key.id, "u" + n);
    EXPECT_EQ(key.description.string, "Note " + n);
    EXPECT_EQ(key.isPlural, i % 3 == 2) << n;
    // For unit 2 the other form "# Dateien 2" is expected as "[%d:count] Dateien 2", the # named
    // after the plural's argument. A plain unit such as 3 has no other form, for which textOf
    // gives "<missing>".
    EXPECT_EQ(textOf(key, "de", "other"), i % 3 == 2 ? "[%d:count] Dateien " + n : "<missing>") << n;
  }
}

// A file large enough to be read in parts: every unit keeps its own file's
// and group's attributes, its markers and character data, and a name an
// earlier file holds far before is still named after its file.
TEST(XliffFileImporter, LargeFilesReadInPartsKeepEachUnitsContext) {
  constexpr int kUnits = 3000;  // in each of the two files
  // What one imported key must look like. Entries are added in document order and later compared
  // by index. An empty groupId means that the key has no group_id attribute.
  struct Expected {
    std::string id, text, fileName, groupId, description;
    bool characterData = false;
  };
  std::vector<Expected> expected;
  std::string xliff = "<?xml version=\"1.0\"?><xliff version=\"1.2\">";
  for (const std::string original : {"Main", "Widget"}) {
    xliff += "<file original=\"" + original + "\"><body>";
    for (int i = 0; i < kUnits; ++i) {
      const auto n = std::to_string(i);
      // Every 7th unit sits in a group of its own, every 11th has no id, every 13th is CDATA.
      const bool grouped = i % 7 == 0, idless = i % 11 == 5, cdata = i % 13 == 3;
      // Even units of Widget are named shared0, shared2 and so on. The same units of Main start as
      // Main0, Main2 and are renamed further down, which creates the clash between the files.
      const std::string name = original == "Widget" && i % 2 == 0 ? "shared" + n : original + n;
      // Segment markers are expected to vanish and leave their text: unit 1 reads "Satz 1. Zwei.",
      // with the space between the two markers kept. A <g> element, by contrast, stays in the
      // text.
      std::string target = cdata ? "<![CDATA[<b>" + n + "</b>]]>"
                                 : "<mrk mtype=\"seg\" mid=\"1\">Satz " + n + ".</mrk> <mrk mtype=\"seg\">Zwei.</mrk>";
      // The XML comment is a sibling of the unit, inside the group where there is one. It must not
      // disturb which attributes the unit gets or how many units are counted.
      std::string unit = "<!-- unit " + n + " --><trans-unit" + (idless ? "" : " id=\"" + name + "\"") +
                         "><source>s</source><target>" + target + "</target><note>N" + n + "</note></trans-unit>";
      if (grouped) unit = "<group id=\"g" + n + "\">" + unit + "</group>";
      xliff += unit;
      if (original == "Main" && i % 2 == 0) {
        // The names Widget repeats: Main's own keys keep them.
        if (idless) continue;
        expected.push_back({"shared" + n, cdata ? "<b>" + n + "</b>" : "Satz " + n + ". Zwei.", original,
                            grouped ? "g" + n : "", "N" + n, cdata});
        // Searching from the end finds the unit just appended. The 5 covers id=" and the closing
        // quote, so the whole attribute is replaced, and since the quote is part of the search,
        // Main1 could not match Main10.
        xliff.replace(xliff.rfind("id=\"" + name + "\""), name.size() + 5, "id=\"shared" + n + "\"");
        continue;
      }
      if (idless) continue;
      // A shared name always has its counterpart in Main, because units without an id were left
      // out there for the same i. The prefix is therefore expected on every even Widget unit that
      // gets this far, for example "Widget::shared0".
      const std::string id = original == "Widget" && i % 2 == 0 ? "Widget::" + name : name;
      expected.push_back({id, cdata ? "<b>" + n + "</b>" : "Satz " + n + ". Zwei.", original, grouped ? "g" + n : "",
                          "N" + n, cdata});
    }
    xliff += "</body></file>";
  }
  const auto result = importXliff(xliff + "</xliff>", SupportedFileVersion::version1_2);
  // Must stop the test on a difference, since the loop indexes both lists by the expected size.
  ASSERT_EQ(result.convertedKeys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& key = result.convertedKeys[i];
    const auto& want = expected[i];
    ASSERT_EQ(key.id, want.id) << i;
    EXPECT_EQ(textOf(key, "de", "one"), want.text) << want.id;
    EXPECT_EQ(key.description.string, want.description) << want.id;
    const auto& attributes = key.customAttributes();
    EXPECT_EQ(attributes.at("file_name"), want.fileName) << want.id;
    // Unit 0 sits in group g0 and unit 1 in none, so a group id carried over to the next unit
    // would show here.
    EXPECT_EQ(attributes.count("group_id") ? attributes.at("group_id") : "", want.groupId) << want.id;
    // The map is keyed by std::string and has no lookup by string_view, hence the conversion.
    EXPECT_EQ(attributes.count(std::string(xliffCharacterDataAttributeKey)), want.characterData ? 1u : 0u) << want.id;
  }
  // Counts the i below 3000 with i % 11 == 5, rounding up: 3005 / 11 gives 273 per file, 546 in
  // both. That leaves 5454 of the 6000 units as keys.
  const int idless = 2 * ((kUnits - 5 + 10) / 11);
  EXPECT_EQ(result.importedFiles.at(0).status,
            ImportFileStatus::partiallyImported(static_cast<int>(expected.size()), idless));
}

TEST(XliffFileImporter, Rejections) {
  using V = SupportedFileVersion;
  using R = ImportFailReason;
  // The reasons show the order of the checks. A 1.0 document with no file element is invalid,
  // while one with an empty file is refused for its version, so the presence of a file is checked
  // before the version and the file's content after it. Version 1.1 is read as 1.2 and so does not
  // match notApplicable. In the last row the second file is empty, which rejects the whole
  // document.
  struct Row {
    std::string contents;
    V version;
    R reason;
  } rows[] = {
      {"<xliff", V::version1_2, R::fileCannotBeRead},
      {"<xliff version=\"2.0\"><file/></xliff>", V::version1_2, R::versionMismatch},
      // Without a version the document reads as 1.x.
      {"<xliff><file/></xliff>", V::version1_2, R::fileIsNotAValidXliff},
      {"<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\"><file/></xliff>", V::version1_2, R::versionMismatch},
      {"<xliff version=\"1.1\"><file/></xliff>", V::notApplicable, R::versionMismatch},
      {"<xliff version=\"1.0\"><file/></xliff>", V::version1_0, R::versionNotSupported},
      {"<xliff version=\"1.0\"></xliff>", V::version1_0, R::fileIsNotAValidXliff},
      {"<xliff version=\"1.2\"><file><body><trans-unit id=\"a\"><target>A</target></trans-unit></body></file>"
       "<file/></xliff>",
       V::version1_2, R::fileIsNotAValidXliff},
  };
  for (const auto& row : rows) {
    const auto result = importXliff(row.contents, row.version);
    EXPECT_EQ(result.importedFiles.at(0).status, ImportFileStatus::rejected(row.reason)) << row.contents;
    // A rejected document gives no keys at all, not even the valid unit "a" of the last row's
    // first file.
    EXPECT_TRUE(result.convertedKeys.empty()) << row.contents;
  }
}

TEST(XliffFileImporter, CountsUnitsOfUtf16Files) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><xliff version=\"1.2\"><file><body>"
      "<trans-unit id=\"a\"><target>A</target></trans-unit><trans-unit><target>B</target></trans-unit>"
      "</body></file></xliff>";
  // The byte order mark for little-endian UTF-16. The loop then adds a zero high byte to each
  // character, which is correct only because the document is pure ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : xml) {
    utf16 += c;
    utf16 += '\0';
  }
  const auto result = importXliff(utf16, SupportedFileVersion::version1_2);
  // The unit without an id must be counted as skipped. A search of the raw bytes for an ASCII
  // closing tag would find none here, because a zero stands after every character.
  EXPECT_EQ(result.importedFiles.at(0).status, ImportFileStatus::partiallyImported(1, 1));
}

// The target is inserted as it is, without escaping, so callers can pass markup.
std::string xliff(const std::string& target) {
  return "<xliff version=\"1.2\"><file><body><trans-unit id=\"a\"><source>s</source><target>" + target +
         "</target></trans-unit></body></file></xliff>";
}

// Hostile files are refused as unreadable: nesting no real file has (it
// would exhaust the stack of whatever walks it), and UTF-16 with a lone
// surrogate, which the reader would turn into an empty text.
TEST(XmlImporters, RefuseDeepNesting) {
  // Depth 2 gives "<g><g>x</g></g>": well-formed XML, so that only the depth can be the reason for
  // a refusal.
  const auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<g>";
      close += "</g>";
    }
    return open + "x" + close;
  };
  // The version header is included so that the document would pass the version check and the
  // nesting alone decides.
  const auto resx = [](const std::string& value) {
    return "<root><resheader name=\"version\"><value>2.0</value></resheader><data name=\"a\"><value>" + value +
           "</value></data></root>";
  };
  const auto unreadable = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
  EXPECT_EQ(importXliff(xliff(nested(60000)), SupportedFileVersion::version1_2).importedFiles.at(0).status, unreadable);
  EXPECT_EQ(importResx(resx(nested(60000))).importedFiles.at(0).status, unreadable);
  // The counterpart to the refusals: 200 levels still import, so the limit lies somewhere between
  // 200 and 60000.
  EXPECT_EQ(importXliff(xliff(nested(200)), SupportedFileVersion::version1_2).importedFiles.at(0).status,
            ImportFileStatus::fullyImported(1));
}

TEST(XmlImporters, RefuseBrokenUtf16) {
  const auto unreadable = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
  std::string utf16 = "\xFF\xFE";
  // The question mark only marks the place to break. It is the only one in the document, as this
  // helper writes no XML declaration.
  for (char c : xliff("Ziel ?")) {
    utf16 += c;
    utf16 += '\0';
  }
  // The length is given because a string built from the bare literal would end at the zero byte.
  const auto at = utf16.find(std::string("?\0", 2));
  // Two bytes replace two, so everything after them stays aligned to whole UTF-16 units and the
  // surrogate is the only defect.
  utf16.replace(at, 2, std::string("\x00\xD8", 2));  // a high surrogate with no low one after it
  const auto broken = importXliff(utf16, SupportedFileVersion::version1_2);
  EXPECT_EQ(broken.importedFiles.at(0).status, unreadable);
  EXPECT_TRUE(broken.convertedKeys.empty());
}

TEST(ResourcesFileImporter, DataEntriesValuesAndComments) {
  const auto result = importResx(importFixture("resx/Strings.resx"));
  // An entry without a value still counts as a key, with an empty text, so "NoValue" is one of
  // these three.
  ASSERT_EQ(result.convertedKeys.size(), 3u);
  const auto* greeting = findKey(result, "Greeting");
  EXPECT_EQ(textOf(*greeting, "de", "one"), "  Hello {0}  ");  // xml:space="preserve" keeps the spaces
  EXPECT_EQ(greeting->description.string, "Shown at start");
  // Unlike an XLIFF unit, this entry carries no file, group or id attributes.
  EXPECT_TRUE(greeting->customAttributes().empty());
  EXPECT_EQ(textOf(*findKey(result, "Twice"), "de", "one"), "second");
  EXPECT_EQ(textOf(*findKey(result, "NoValue"), "de", "one"), "");
  // A file reference is no text: skipped like the entry without a name.
  EXPECT_EQ(findKey(result, "Icon"), nullptr);
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(3, 2));
}

TEST(ResourcesFileImporter, VersionChecks) {
  const auto resx = [](const std::string& v) {
    return "<root><resheader name=\"version\"><value>" + v + "</value></resheader><data name=\"a\"><value>A</value></data></root>";
  };
  // The default request is 2.0, so both another version in the header and a missing header are a
  // mismatch.
  EXPECT_EQ(importResx(resx("1.3")).importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::versionMismatch));
  EXPECT_EQ(importResx("<root/>").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::versionMismatch));
  // Here the header is a good 2.0 and the requested version is at fault, which is reported as not
  // supported instead of as a mismatch.
  EXPECT_EQ(importResx(resx("2.0"), SupportedFileVersion::version1_2).importedFiles[0].status,
            ImportFileStatus::rejected(ImportFailReason::versionNotSupported));
  EXPECT_EQ(importResx(resx("2.0")).importedFiles[0].status, ImportFileStatus::fullyImported(1));
  EXPECT_EQ(importResx("<root").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
}

}  // namespace xml_resource_importer_tests
}  // namespace tavrine
