/*
 * Covers the template model, its file options and its delivery settings in two encodings. The JSON
 * form is strict: unknown raw values, wrong types and missing required keys throw DecodingError.
 * The record form, made from document database maps, is lenient: it takes defaults for what is
 * missing or mistyped, keeps unknown raw values and falls back when converted to a view model.
 * Equality and hashing are tested along with both, since round trips are judged by them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace export_template_tests {

using nlohmann::json;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;

const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
// Throws for a locale id missing from the known languages, so tests must name known ones.
KnownLanguage language(const std::string& localeId) { return languages().allKnownLanguages().at(localeId); }

// A template without a filter or base path, the two optional parts that encoders leave out. The
// operating system is windows rather than the macOS fallback, so a value lost in a round trip
// shows up.
ExportTemplateViewModel sampleTemplate() {
  auto t = ExportTemplateViewModel::initEmpty();
  t.id = "t1";
  t.projectId = "p1";
  t.name = "iOS";
  t.fileFormat = SupportedExportFile::csv;
  t.languages = {language("en_US"), language("de")};
  t.exportOptions = defaultExportOptions(SupportedExportFile::csv);
  t.fileDeliveryOptions = {ExportFileDelivery::gitRepository, "/{project_name}/{locale_id}.csv", std::nullopt};
  t.os = KnownOS::windows;
  t.createdBy = "u1";
  t.modifiedBy = "u2";
  return t;
}

TEST(ExportOptionsModel, JsonFormAndStrictDecoding) {
  const ExportFileSpecsViewModel defaults;
  EXPECT_TRUE(isEmpty(defaults));
  ExportFileSpecsViewModel changed = defaults;
  changed.newLine = NewLine::doesntMatter;
  EXPECT_FALSE(isEmpty(changed));

  // The stored form of the defaults: "not applicable" is -1 for header rows and an empty text for
  // the delimiter, and the decoder expects these values rather than missing keys.
  const json expected = platform::parseJson(R"({"headerRowOption": -1, "delimiterOption": "", "indentationOption": 0,
      "defaultTableNameOption": "", "optionalEscapeCharacter": "", "fileEncoding": "utf8", "placeHolderPattern": 3,
      "pluralHandling": 0, "fileVersion": "n/a", "newLine": 1})");
  EXPECT_EQ(platform::parseJson(encodeExportOptions(defaults)), expected);
  EXPECT_EQ(decodeExportOptions(expected.dump()), defaults);

  // Zero header rows is a count, not the absence of a header row.
  ExportFileSpecsViewModel zeroRows;
  zeroRows.headerRowOption = HeaderRowOption::canHaveHeaderRow(0);
  EXPECT_EQ(platform::parseJson(encodeExportOptions(zeroRows))["headerRowOption"], 0);
  EXPECT_NE(zeroRows, defaults);

  // A negative count other than -1 is accepted as well: -5 reads as notApplicable and doesn't
  // throw.
  json negative = expected;
  negative["headerRowOption"] = -5;
  EXPECT_EQ(decodeExportOptions(negative.dump()).headerRowOption, HeaderRowOption::notApplicable());

  // Two kinds of refusal: values of the right type that name no known case, such as encoding
  // "latin1", and values of the wrong type, such as the number 4 where the delimiter's text
  // belongs.
  const std::vector<std::pair<std::string, json>> refused = {
      {"indentationOption", 23}, {"fileEncoding", "latin1"}, {"newLine", 3}, {"pluralHandling", 1},
      {"delimiterOption", 4},    {"fileVersion", 2},
  };
  for (const auto& [key, value] : refused) {
    json bad = expected;
    bad[key] = value;
    EXPECT_THROW(decodeExportOptions(bad.dump()), DecodingError) << key;
  }
  // Leaving out a key is refused too, even though a default would exist for it.
  json missing = expected;
  missing.erase("newLine");
  EXPECT_THROW(decodeExportOptions(missing.dump()), DecodingError);

  // An empty text is the stored form of notApplicable, so both are one value.
  ExportFileSpecsViewModel emptyDelimiter;
  emptyDelimiter.delimiterOption = DelimiterOption::carrying("");
  EXPECT_EQ(emptyDelimiter, defaults);
  // Equal values must hash alike, or unordered containers would treat them as different keys.
  EXPECT_EQ(std::hash<ExportFileSpecsViewModel>{}(emptyDelimiter), std::hash<ExportFileSpecsViewModel>{}(defaults));
}

TEST(ExportOptionsModel, RecordFormReadsUnknownValuesAsFallbacks) {
  // An empty map: header rows allowed with 0 rows, UTF-8, no pattern, Unix line ends.
  const auto empty = ExportFileSpecsDbModel::initFromDictionary({}).toViewModel();
  // A missing header row count reads as 0, which allows header rows; notApplicable needs a stored
  // -1.
  EXPECT_EQ(empty.headerRowOption, HeaderRowOption::canHaveHeaderRow(0));
  EXPECT_EQ(empty.placeHolderPattern, SupportedPlaceholderPattern::noPattern);
  EXPECT_EQ(empty.newLine, NewLine::unixStyle);

  // Each row stores a single field and checks the option it controls. Known values sit next to
  // unknown ones: plural 15 is json, while 16 is unknown and becomes none; newLine 0 is
  // doesntMatter, while 7 becomes unixStyle.
  const struct {
    Map stored;
    std::function<bool(const ExportFileSpecsViewModel&)> holds;
  } cases[] = {
      {{{"headerRow", -1}}, [](auto& o) { return o.headerRowOption == HeaderRowOption::notApplicable(); }},
      {{{"headerRow", 3}}, [](auto& o) { return o.headerRowOption == HeaderRowOption::canHaveHeaderRow(3); }},
      {{{"newLine", 7}}, [](auto& o) { return o.newLine == NewLine::unixStyle; }},
      {{{"newLine", 0}}, [](auto& o) { return o.newLine == NewLine::doesntMatter; }},
      {{{"indentation", 23}}, [](auto& o) { return o.indentationOption == IndentationOption::notApplicable; }},
      {{{"encoding", "latin1"}}, [](auto& o) { return o.fileEncoding == SupportedFileEncoding::utf8; }},
      {{{"version", "3.0"}}, [](auto& o) { return o.fileVersion == SupportedFileVersion::notApplicable; }},
      {{{"plural", 15}}, [](auto& o) { return o.pluralHandling == SupportedPluralHandling::json; }},
      {{{"plural", 16}}, [](auto& o) { return o.pluralHandling == SupportedPluralHandling::none; }},
      {{{"placeholder", 75}}, [](auto& o) { return o.placeHolderPattern == SupportedPlaceholderPattern::tavrineStyle; }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The row's index is printed on failure, as the predicates can't describe themselves.
    EXPECT_TRUE(cases[i].holds(ExportFileSpecsDbModel::initFromDictionary(cases[i].stored).toViewModel())) << i;
  }

  // Every notApplicable option is written in its stored form and reads back alike.
  ExportFileSpecsViewModel none;
  // The encoding must be set by hand because its default is utf8, not notApplicable.
  none.fileEncoding = SupportedFileEncoding::notApplicable;
  const Map written = ExportFileSpecsDbModel::fromViewModel(none).toDictionary();
  EXPECT_EQ(written.at("headerRow"), platform::docdb::Value(std::int64_t(-1)));
  EXPECT_EQ(written.at("delimiter"), platform::docdb::Value(""));
  EXPECT_EQ(written.at("encoding"), platform::docdb::Value("notApplicable"));
  EXPECT_EQ(written.at("version"), platform::docdb::Value("n/a"));
  // Ten options, ten keys: the ones that don't apply are written too. A missing key would not do,
  // since an absent headerRow reads back as 0 rows and not as notApplicable.
  EXPECT_EQ(written.size(), 10u);
  EXPECT_EQ(ExportFileSpecsDbModel::initFromDictionary(written).toViewModel(), none);
}

TEST(ExportDeliveryModel, DisplayOrderJsonAndEmptiness) {
  // Starts in an order other than the displayed one, so the sort has work to do; displayPosition
  // and deliveriesInDisplayOrder must agree.
  std::vector<ExportFileDelivery> all = {ExportFileDelivery::zipArchive, ExportFileDelivery::fileSystem,
                                         ExportFileDelivery::gitRepository};
  std::sort(all.begin(), all.end(), [](auto a, auto b) { return displayPosition(a) < displayPosition(b); });
  EXPECT_EQ(all, deliveriesInDisplayOrder());
  EXPECT_EQ(all.front(), ExportFileDelivery::fileSystem);

  const ExportFileDeliveryViewModel git{ExportFileDelivery::gitRepository, "/a/{locale_id}.json", std::nullopt};
  // An absent base path leaves its key out, rather than writing null.
  EXPECT_EQ(platform::parseJson(encodeFileDelivery(git)), platform::parseJson(R"({"fileDelivery": 70, "dynamicPath": "/a/{locale_id}.json"})"));
  EXPECT_THROW(decodeFileDelivery(R"({"fileDelivery": 12, "dynamicPath": ""})"), DecodingError);
  // An explicit null is accepted on reading and means the same as a missing key.
  const auto folder = decodeFileDelivery(R"({"fileDelivery": 44, "dynamicPath": "~/x", "baseDynamicPath": null})");
  EXPECT_EQ(folder, (ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, "~/x", std::nullopt}));
  // The code 12 that the JSON decoder has just refused becomes zipArchive when it comes from a
  // record.
  EXPECT_EQ(ExportFileDeliveryDbModel::initFromDictionary({{"fileDelivery", 12}, {"dynamicPath", "p"}}).toViewModel(),
            (ExportFileDeliveryViewModel{ExportFileDelivery::zipArchive, "p", std::nullopt}));

  EXPECT_TRUE(isEmpty(ExportFileDeliveryViewModel{}));
  // Emptiness is exact: a blank path, a base path that is present but empty, or a zipArchive
  // delivery with no path each count as content.
  EXPECT_FALSE(isEmpty(ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, " ", std::nullopt}));
  EXPECT_FALSE(isEmpty(ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, "", ""}));
  EXPECT_FALSE(isEmpty(ExportFileDeliveryViewModel{ExportFileDelivery::zipArchive, "", std::nullopt}));
  // Unlike the delimiter option, where an empty text equals notApplicable, an empty base path and
  // an absent one are two values.
  const ExportFileDeliveryViewModel absentBase{}, emptyBase{ExportFileDelivery::fileSystem, "", ""};
  EXPECT_NE(absentBase, emptyBase);
  EXPECT_NE(std::hash<ExportFileDeliveryViewModel>{}(absentBase), std::hash<ExportFileDeliveryViewModel>{}(emptyBase));
}

TEST(ExportTemplateModel, EmptyTemplateAndDeletedCopy) {
  const auto empty = ExportTemplateViewModel::initEmpty();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.creationDate, empty.modifiedDate);
  EXPECT_EQ(empty.fileFormat, SupportedExportFile::unsupported);
  EXPECT_TRUE(isEmpty(empty.fileDeliveryOptions));
  auto named = empty;
  named.name = "named";
  // A name alone doesn't stop a template from counting as empty.
  EXPECT_TRUE(named.isEmpty());

  const auto live = sampleTemplate();
  EXPECT_FALSE(live.isEmpty());
  // Marking returns a copy with the flag and the deleting user set, while the author and creation
  // date stay those of the original.
  const auto deleted = live.markedDeleted("u9");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u9");
  EXPECT_EQ(deleted.createdBy, live.createdBy);
  EXPECT_EQ(deleted.creationDate, live.creationDate);
  // The second call changes nothing, so u9 stays recorded as the one who deleted it.
  EXPECT_EQ(deleted.markedDeleted("u10"), deleted);  // already deleted: unchanged
}

TEST(ExportTemplateModel, JsonRoundTripAndRefusals) {
  const auto t = sampleTemplate();
  const json encoded = platform::parseJson(encodeExportTemplate(t));
  EXPECT_FALSE(encoded.contains("filter"));
  EXPECT_EQ(encoded["fileFormat"], 71);
  EXPECT_EQ(encoded["os"], "windows");
  EXPECT_EQ(encoded["fileDeliveryOptions"]["fileDelivery"], 70);
  EXPECT_EQ(decodeExportTemplate(encoded.dump()), t);

  auto withFilter = t;
  FilterViewModel filter = FilterViewModel::makeEmpty();
  filter.id = "f1";
  filter.name = "Untranslated";
  withFilter.filter = filter;
  // The sample has no filter, so the optional part needs a round trip of its own.
  EXPECT_EQ(decodeExportTemplate(encodeExportTemplate(withFilter)).filter->name, "Untranslated");

  json nullFilter = encoded;
  nullFilter["filter"] = nullptr;
  EXPECT_FALSE(decodeExportTemplate(nullFilter.dump()).filter);

  // Required keys, unlike the filter: removing one of them is an error and not a default.
  for (const char* key : {"isDeleted", "languages", "id", "creationDate"}) {
    json bad = encoded;
    bad.erase(key);
    EXPECT_THROW(decodeExportTemplate(bad.dump()), DecodingError) << key;
  }
  json badFormat = encoded;
  badFormat["fileFormat"] = 1;
  EXPECT_THROW(decodeExportTemplate(badFormat.dump()), DecodingError);
  json badOs = encoded;
  badOs["os"] = "linux";
  EXPECT_THROW(decodeExportTemplate(badOs.dump()), DecodingError);
  // Text that doesn't parse ends in the same exception type as a bad field, so callers need to
  // catch just one.
  EXPECT_THROW(decodeExportTemplate("not json"), DecodingError);

  // Languages are a set: the order they were added in does not matter.
  auto reordered = t;
  reordered.languages.clear();
  reordered.languages.insert(language("de"));
  reordered.languages.insert(language("en_US"));
  EXPECT_EQ(reordered, t);
  EXPECT_EQ(std::hash<ExportTemplateViewModel>{}(reordered), std::hash<ExportTemplateViewModel>{}(t));
}

// The defaults apply in two steps. The record first takes raw values, format 0 and delivery 97,
// and toViewModel then maps them to unsupported and zipArchive. Dates become the fixed
// referenceDate rather than the current time, so reading the same document twice gives equal
// records.
TEST(ExportTemplateRecord, EmptyMapReadsAsDefaults) {
  const auto r = ExportTemplateDbModel::initFromDictionary({});
  EXPECT_EQ(r.id, "");
  EXPECT_EQ(r.fileFormat, 0);
  EXPECT_FALSE(r.filter);
  EXPECT_TRUE(r.localeIds.empty());
  EXPECT_EQ(r.os, "macOS");
  EXPECT_EQ(r.fileDelivery.fileDelivery, 97);
  EXPECT_FALSE(r.fileDelivery.baseDynamicPath);
  EXPECT_EQ(r.creationDate, referenceDate());
  EXPECT_EQ(r.modifiedDate, referenceDate());
  EXPECT_EQ(r.createdBy, std::string(fallbackUserId));
  EXPECT_EQ(r.modifiedBy, std::string(fallbackUserId));
  EXPECT_FALSE(r.isDeleted);
  const auto v = r.toViewModel(languages());
  EXPECT_EQ(v.fileFormat, SupportedExportFile::unsupported);
  EXPECT_EQ(v.fileDeliveryOptions.fileDelivery, ExportFileDelivery::zipArchive);
  EXPECT_TRUE(v.languages.empty());
}

TEST(ExportTemplateRecord, MistypedAndUnknownStoredValues) {
  auto read = [](Map m) { return ExportTemplateDbModel::initFromDictionary(m); };
  // A number stored as text is not parsed; it counts as missing, and the format becomes 0.
  EXPECT_EQ(read({{"fileFormat", "88"}}).fileFormat, 0);
  EXPECT_FALSE(read({{"isDeleted", "true"}}).isDeleted);
  // One element of the wrong type discards the whole list, including "en" and "de".
  EXPECT_TRUE(read({{"localeIds", Array{"en", 3, "de"}}}).localeIds.empty());
  // A filter exists as soon as its field is a map, even an empty one.
  EXPECT_TRUE(read({{"filter", Map{}}}).filter);
  EXPECT_FALSE(read({{"filter", "f1"}}).filter);

  // Unknown raw values stay in the record; only the conversion falls back.
  const auto odd = read({{"os", "linux"}, {"fileFormat", 42}, {"fileDelivery", Map{{"fileDelivery", 12}}}});
  EXPECT_EQ(odd.os, "linux");
  EXPECT_EQ(odd.fileFormat, 42);
  EXPECT_EQ(odd.fileDelivery.fileDelivery, 12);
  const auto converted = odd.toViewModel(languages());
  EXPECT_EQ(converted.os, KnownOS::macOS);
  EXPECT_EQ(converted.fileFormat, SupportedExportFile::unsupported);
  EXPECT_EQ(converted.fileDeliveryOptions.fileDelivery, ExportFileDelivery::zipArchive);

  // "en-US" with a hyphen finds the language en_US, "_all_" stands for all languages, and the
  // unfamiliar "zz_QQ" becomes the unknown language instead of being dropped.
  const auto langs = read({{"localeIds", Array{"en-US", "_all_", "zz_QQ"}}}).toViewModel(languages()).languages;
  EXPECT_EQ(langs, (std::unordered_set<KnownLanguage>{language("en_US"), KnownLanguage::makeAllLanguages(),
                                                      KnownLanguage::makeUnknown()}));
}

TEST(ExportTemplateRecord, WrittenKeysAndRoundTrip) {
  const auto t = sampleTemplate();
  const auto r = t.toDbModel();
  EXPECT_EQ(r.fileFormat, 71);
  EXPECT_EQ(r.fileDelivery.fileDelivery, 70);
  const Map m = r.toDictionary();
  // Absent optional parts leave no key behind. A save that replaces the document thereby removes a
  // filter stored earlier.
  EXPECT_FALSE(m.count("filter"));
  EXPECT_FALSE(m.at("fileDelivery").ifMap()->count("baseDynamicPath"));
  // Counts the keys without the filter, so a field added to or dropped from the record must be
  // reflected here.
  EXPECT_EQ(m.size(), 13u);
  EXPECT_EQ(ExportTemplateDbModel::initFromDictionary(m), r);
  EXPECT_EQ(r.toViewModel(languages()), t);

  auto later = r;
  // Records that differ only in their modification date are not equal.
  later.modifiedDate = later.modifiedDate.addingSeconds(1);
  EXPECT_NE(later, r);
}

}  // namespace export_template_tests
}  // namespace tavrine
