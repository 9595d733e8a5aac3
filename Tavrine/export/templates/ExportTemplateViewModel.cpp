/*
 * Converts an export template between three forms: the in-app view model, the database record with
 * its dictionary, and JSON text. A stored template runs from dictionary through
 * `initFromDictionary` and `toViewModel`, and goes back through `toDbModel` and `toDictionary`;
 * the nested options and delivery take the same path inside it. JSON skips the record types and
 * maps view models directly, using the helpers in the anonymous namespace. On bad input the record
 * path substitutes defaults, while the JSON path throws. A field added to the template has to be
 * carried by hand through each conversion and the hash.
 */
#include "Tavrine/export/templates/ExportTemplateViewModel.h"

#include <cmath>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/CodedJson.h"
#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

using nlohmann::json;
using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;

namespace {

// JSON dates count from the start of 2001 in UTC and Timestamp from 1970, so both date functions
// shift by this amount. Changing it would move the dates in JSON already written.
constexpr std::int64_t kSecondsFrom1970To2001 = 978307200;

// The seconds are shifted as integers before the fraction is added, which leaves the double more
// room for it. 978307200 s and 500000000 ns give 0.5.
double jsonDate(const Timestamp& t) {
  return double(t.seconds() - kSecondsFrom1970To2001) + double(t.nanoseconds()) / 1e9;
}

// Kept to the microsecond, which is what a double of this size holds.
Timestamp dateFromJson(double secondsSince2001) {
  // Rounds instead of truncating, because a decimal fraction is rarely exact in a double: a
  // product just under 3 must still give 3 microseconds.
  const auto micros = std::llround(secondsSince2001 * 1e6);
  std::int64_t seconds = micros / 1000000;
  std::int64_t rest = micros % 1000000;
  // Division truncates towards zero, so a time before 2001 can leave a negative remainder. For
  // -0.25, micros is -250000, seconds 0 and rest -250000; this step makes them -1 and 750000, that
  // is 978307199 s and 750000000 ns.
  if (rest < 0) {
    rest += 1000000;
    seconds -= 1;
  }
  return Timestamp(seconds + kSecondsFrom1970To2001, std::int32_t(rest * 1000));
}

std::int64_t requiredInteger(const json& object, const char* key) {
  const json& value = strict_json::required(object, key);
  // `get` would quietly turn 3.7 into 3, so the type is checked first. Even 3.0 is refused, since
  // it is parsed as a floating-point number.
  if (!value.is_number_integer()) throw DecodingError(DecodingError::Kind::typeMismatch, std::string("wrong type at ") + key);
  return value.get<std::int64_t>();
}

template <class E>
E requiredCoded(const json& object, const char* key) {
  return strict_json::required(object, key).get<E>();
}

// One table serves both directions and both stored forms, JSON and record. Changing a number
// changes how saved templates read, and numbers must stay unique because the lookup returns the
// first match.
constexpr std::pair<SupportedPluralHandling, std::int64_t> kPluralRaw[] = {
    {SupportedPluralHandling::iosStrings, 76}, {SupportedPluralHandling::iosStringsDict, 48},
    {SupportedPluralHandling::xcodeStringCatalog, 81}, {SupportedPluralHandling::android, 6},
    {SupportedPluralHandling::json, 15}, {SupportedPluralHandling::icu, 29},
    {SupportedPluralHandling::po, 52}, {SupportedPluralHandling::none, 0},
};

// The keys must match those `optionsFromJson` asks for, as it throws on a missing one. Plural
// handling takes its number from `kPluralRaw`; the other enums are written by their own JSON
// conversions.
json optionsJson(const ExportFileSpecsViewModel& o) {
  json j = json::object();
  j["headerRowOption"] = o.headerRowOption.rawValue();
  j["delimiterOption"] = o.delimiterOption.rawValue();
  j["indentationOption"] = o.indentationOption;
  j["defaultTableNameOption"] = o.defaultTableNameOption.rawValue();
  j["optionalEscapeCharacter"] = o.optionalEscapeCharacter.rawValue();
  j["fileEncoding"] = o.fileEncoding;
  j["placeHolderPattern"] = o.placeHolderPattern;
  j["pluralHandling"] = pluralHandlingRaw(o.pluralHandling);
  j["fileVersion"] = o.fileVersion;
  j["newLine"] = o.newLine;
  return j;
}

ExportFileSpecsViewModel optionsFromJson(const json& j) {
  ExportFileSpecsViewModel o;
  const auto header = requiredInteger(j, "headerRowOption");
  // A negative number reads as notApplicable, zero or more as a header row value: -1 gives
  // notApplicable(), 0 gives canHaveHeaderRow(0). The record's `toViewModel` splits the same way,
  // so the two must change together.
  o.headerRowOption = header < 0 ? HeaderRowOption::notApplicable() : HeaderRowOption::canHaveHeaderRow(int(header));
  o.delimiterOption = DelimiterOption(strict_json::requiredAs<std::string>(j, "delimiterOption"));
  o.indentationOption = requiredCoded<IndentationOption>(j, "indentationOption");
  o.defaultTableNameOption = TableNameOption(strict_json::requiredAs<std::string>(j, "defaultTableNameOption"));
  o.optionalEscapeCharacter = OptionalEscapeCharacter(strict_json::requiredAs<std::string>(j, "optionalEscapeCharacter"));
  o.fileEncoding = requiredCoded<SupportedFileEncoding>(j, "fileEncoding");
  o.placeHolderPattern = requiredCoded<SupportedPlaceholderPattern>(j, "placeHolderPattern");
  const auto plural = pluralHandlingFromRaw(requiredInteger(j, "pluralHandling"));
  // A number outside the table ends decoding here, whereas the record path turns it into `none`: 7
  // throws from JSON but reads as `none` from a record.
  if (!plural) throw DecodingError(DecodingError::Kind::dataCorrupted, "unknown plural handling");
  o.pluralHandling = *plural;
  o.fileVersion = requiredCoded<SupportedFileVersion>(j, "fileVersion");
  o.newLine = requiredCoded<NewLine>(j, "newLine");
  return o;
}

json deliveryJson(const ExportFileDeliveryViewModel& d) {
  json j = json::object();
  j["fileDelivery"] = d.fileDelivery;
  j["dynamicPath"] = d.dynamicPath;
  // An unset base path is marked by leaving the key out, which keeps it distinct from one set to
  // an empty string.
  if (d.baseDynamicPath) j["baseDynamicPath"] = *d.baseDynamicPath;
  return j;
}

ExportFileDeliveryViewModel deliveryFromJson(const json& j) {
  ExportFileDeliveryViewModel d;
  d.fileDelivery = requiredCoded<ExportFileDelivery>(j, "fileDelivery");
  d.dynamicPath = strict_json::requiredAs<std::string>(j, "dynamicPath");
  d.baseDynamicPath = strict_json::optionalAs<std::string>(j, "baseDynamicPath");
  return d;
}

// Turns the library's syntax errors into DecodingError, so that callers need not know the JSON
// library to catch malformed text.
json parse(const std::string& text) {
  try {
    return platform::parseJson(text);
  } catch (const json::exception& e) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, e.what());
  }
}

}  // namespace

int displayPosition(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::fileSystem: return 0;
    case ExportFileDelivery::zipArchive: return 1;
    case ExportFileDelivery::gitRepository: return 2;
  }
  // Reached only for a value that is none of the enumerators, such as a cast integer; it then
  // shares the first position.
  return 0;
}

// The order is written out here and again in `displayPosition`. The delivery at index i must be
// the one whose position is i, so a new delivery goes into both.
std::vector<ExportFileDelivery> deliveriesInDisplayOrder() {
  return {ExportFileDelivery::fileSystem, ExportFileDelivery::zipArchive, ExportFileDelivery::gitRepository};
}

std::string deliveryName(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return platform::strings::localized("title_zip_archive");
    case ExportFileDelivery::fileSystem: return platform::strings::localized("title_file_system");
    case ExportFileDelivery::gitRepository: return platform::strings::localized("title_git_repository");
  }
  return {};
}

std::string deliveryDescription(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return platform::strings::localized("zip_archive_delivery_description");
    case ExportFileDelivery::fileSystem: return platform::strings::localized("file_system_delivery_description");
    case ExportFileDelivery::gitRepository: return platform::strings::localized("git_integration_delivery_description");
  }
  return {};
}

std::string_view deliveryIconName(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive: return "icon_zip_file";
    case ExportFileDelivery::fileSystem: return "icon_files_to_folders";
    case ExportFileDelivery::gitRepository: return "icon_github";
  }
  return {};
}

std::int64_t pluralHandlingRaw(SupportedPluralHandling handling) {
  for (const auto& [value, raw] : kPluralRaw) {
    if (value == handling) return raw;
  }
  return 0;
}

// 81 gives xcodeStringCatalog; 7, which no row has, gives nullopt, and the caller decides what
// that means.
std::optional<SupportedPluralHandling> pluralHandlingFromRaw(std::int64_t raw) {
  for (const auto& [value, code] : kPluralRaw) {
    if (code == raw) return value;
  }
  return std::nullopt;
}

// Empty means equal to a default-constructed value, so changing a default of the options also
// changes what counts as empty.
bool isEmpty(const ExportFileSpecsViewModel& options) { return options == ExportFileSpecsViewModel{}; }

// Only the presence of the base path is tested, so one set to an empty string makes the delivery
// non-empty. Reading a record without delivery data does not give an empty delivery either, as its
// fallback is a zip archive.
bool isEmpty(const ExportFileDeliveryViewModel& delivery) {
  return delivery.fileDelivery == ExportFileDelivery::fileSystem && delivery.dynamicPath.empty() &&
         !delivery.baseDynamicPath;
}

// --- options record

ExportFileSpecsDbModel ExportFileSpecsDbModel::fromViewModel(const ExportFileSpecsViewModel& o) {
  ExportFileSpecsDbModel r;
  r.headerRow = o.headerRowOption.rawValue();
  r.delimiter = o.delimiterOption.rawValue();
  r.defaultFileName = o.defaultTableNameOption.rawValue();
  r.indentation = toRaw(o.indentationOption);
  r.escapeChar = o.optionalEscapeCharacter.rawValue();
  r.encoding = std::string(toRaw(o.fileEncoding));
  r.placeholder = toRaw(o.placeHolderPattern);
  r.plural = pluralHandlingRaw(o.pluralHandling);
  r.version = std::string(toRaw(o.fileVersion));
  r.newLine = toRaw(o.newLine);
  return r;
}

Map ExportFileSpecsDbModel::toDictionary() const {
  return Map{{"headerRow", headerRow},     {"delimiter", delimiter}, {"defaultFileName", defaultFileName},
             {"indentation", indentation}, {"escapeChar", escapeChar}, {"encoding", encoding},
             {"placeholder", placeholder}, {"plural", plural},         {"version", version},
             {"newLine", newLine}};
}

// The numeric, encoding and version fallbacks repeat the struct's member initialisers, so a
// missing key reads like a default-constructed record. Change both places together.
ExportFileSpecsDbModel ExportFileSpecsDbModel::initFromDictionary(const Map& m) {
  ExportFileSpecsDbModel r;
  r.headerRow = fields::integer(m, "headerRow", 0);
  r.delimiter = record::text(m, "delimiter");
  r.defaultFileName = record::text(m, "defaultFileName");
  r.indentation = fields::integer(m, "indentation", 0);
  r.escapeChar = record::text(m, "escapeChar");
  r.encoding = record::text(m, "encoding", "utf8");
  r.placeholder = fields::integer(m, "placeholder", 0);
  r.plural = fields::integer(m, "plural", 0);
  r.version = record::text(m, "version", "n/a");
  r.newLine = fields::integer(m, "newLine", 1);
  return r;
}

// A raw value with no matching case is replaced by the fallback. Converting back with
// `fromViewModel` then stores the fallback, not the value that was read.
ExportFileSpecsViewModel ExportFileSpecsDbModel::toViewModel() const {
  ExportFileSpecsViewModel o;
  o.headerRowOption = headerRow < 0 ? HeaderRowOption::notApplicable() : HeaderRowOption::canHaveHeaderRow(int(headerRow));
  o.delimiterOption = DelimiterOption(delimiter);
  o.defaultTableNameOption = TableNameOption(defaultFileName);
  o.indentationOption = fromRaw<IndentationOption>(int(indentation)).value_or(IndentationOption::notApplicable);
  o.optionalEscapeCharacter = OptionalEscapeCharacter(escapeChar);
  o.fileEncoding = fromRaw<SupportedFileEncoding>(encoding).value_or(SupportedFileEncoding::utf8);
  o.placeHolderPattern =
      fromRaw<SupportedPlaceholderPattern>(int(placeholder)).value_or(SupportedPlaceholderPattern::noPattern);
  o.pluralHandling = pluralHandlingFromRaw(plural).value_or(SupportedPluralHandling::none);
  o.fileVersion = fromRaw<SupportedFileVersion>(version).value_or(SupportedFileVersion::notApplicable);
  // Only 0 and 2 are singled out; 1 and any other number, say 5, become unixStyle.
  o.newLine = newLine == 0 ? NewLine::doesntMatter : newLine == 2 ? NewLine::windowsStyle : NewLine::unixStyle;
  return o;
}

// --- delivery record

ExportFileDeliveryDbModel ExportFileDeliveryDbModel::fromViewModel(const ExportFileDeliveryViewModel& d) {
  // Filled by position, so the values must follow the field order of the struct; the same holds
  // for `initFromDictionary` below.
  return {toRaw(d.fileDelivery), d.dynamicPath, d.baseDynamicPath};
}

Map ExportFileDeliveryDbModel::toDictionary() const {
  Map m{{"fileDelivery", fileDelivery}, {"dynamicPath", dynamicPath}};
  if (baseDynamicPath) m["baseDynamicPath"] = *baseDynamicPath;
  return m;
}

ExportFileDeliveryDbModel ExportFileDeliveryDbModel::initFromDictionary(const Map& m) {
  // 97 is the raw value of zipArchive, which `toViewModel` also picks for an unknown number, so a
  // missing and an unknown delivery end alike.
  return {fields::integer(m, "fileDelivery", 97), record::text(m, "dynamicPath"),
          record::optionalText(m, "baseDynamicPath")};
}

ExportFileDeliveryViewModel ExportFileDeliveryDbModel::toViewModel() const {
  ExportFileDeliveryViewModel d;
  d.fileDelivery = fromRaw<ExportFileDelivery>(fileDelivery).value_or(ExportFileDelivery::zipArchive);
  d.dynamicPath = dynamicPath;
  d.baseDynamicPath = baseDynamicPath;
  return d;
}

// --- template record

Map ExportTemplateDbModel::toDictionary() const {
  Map m{{"id", id},
        {"projectId", projectId},
        {"name", name},
        {"fileFormat", fileFormat},
        {"localeIds", fields::stringArray(localeIds)},
        {"exportOptions", exportOptions.toDictionary()},
        {"fileDelivery", fileDelivery.toDictionary()},
        {"os", os},
        {"creationDate", creationDate},
        {"modifiedDate", modifiedDate},
        {"createdBy", createdBy},
        {"modifiedBy", modifiedBy},
        {"isDeleted", isDeleted}};
  // Without a filter the key is absent, which is how `initFromDictionary` tells that there is
  // none.
  if (filter) m["filter"] = filter->toDictionaryWithIds();
  return m;
}

ExportTemplateDbModel ExportTemplateDbModel::initFromDictionary(const Map& m) {
  ExportTemplateDbModel r;
  r.id = record::text(m, "id");
  r.projectId = record::text(m, "projectId");
  r.name = record::text(m, "name");
  r.fileFormat = fields::integer(m, "fileFormat", 0);
  if (const Map* filter = fields::map(m, "filter")) r.filter = FilterDbModel::initFromDictionary(*filter);
  // The list is read whole or not at all: "en", 7, "de" ends as an empty list, since "en" is
  // dropped again and "de" is not reached. A value that is no array also leaves it empty.
  if (const auto* ids = fields::find(m, "localeIds"); ids && ids->ifArray()) {
    for (const auto& v : *ids->ifArray()) {
      if (!v.ifString()) {
        r.localeIds.clear();  // one stray element spoils the list
        break;
      }
      r.localeIds.push_back(*v.ifString());
    }
  }
  const Map* options = fields::map(m, "exportOptions");
  // A missing nested map is read as an empty one, so the fallbacks stay in the nested reader
  // alone. The delivery below is handled the same way.
  r.exportOptions = ExportFileSpecsDbModel::initFromDictionary(options ? *options : Map{});
  const Map* delivery = fields::map(m, "fileDelivery");
  r.fileDelivery = ExportFileDeliveryDbModel::initFromDictionary(delivery ? *delivery : Map{});
  r.os = record::text(m, "os", "macOS");
  r.creationDate = record::timestamp(m, "creationDate");
  r.modifiedDate = record::timestamp(m, "modifiedDate");
  r.createdBy = record::text(m, "createdBy", fallbackUserId);
  r.modifiedBy = record::text(m, "modifiedBy", fallbackUserId);
  r.isDeleted = record::flag(m, "isDeleted");
  return r;
}

KnownLanguage ExportTemplateDbModel::languageForLocaleId(const std::string& localeId, const LanguageProvider& languages) {
  std::string id = localeId;
  // Separators are unified before both lookups, so "pt-BR" and "pt_BR" ask for the same language.
  for (char& c : id) {
    if (c == '-') c = '_';
  }
  if (id == KnownLanguage::allLanguagesLocaleId) return KnownLanguage::makeAllLanguages();
  return languages.knownLanguage(id).value_or(KnownLanguage::makeUnknown());
}

ExportTemplateViewModel ExportTemplateDbModel::toViewModel(const LanguageProvider& languages) const {
  ExportTemplateViewModel v;
  v.id = id;
  v.projectId = projectId;
  v.name = name;
  v.fileFormat = fromRaw<SupportedExportFile>(fileFormat).value_or(SupportedExportFile::unsupported);
  if (filter) v.filter = filter->toViewModel();
  // The set drops the order of the stored ids and merges repeats: "pt-BR" and "pt_BR" leave one
  // entry.
  for (const auto& localeId : localeIds) v.languages.insert(languageForLocaleId(localeId, languages));
  v.exportOptions = exportOptions.toViewModel();
  v.fileDeliveryOptions = fileDelivery.toViewModel();
  v.os = fromRaw<KnownOS>(os).value_or(KnownOS::macOS);
  v.creationDate = creationDate;
  v.modifiedDate = modifiedDate;
  v.createdBy = createdBy;
  v.modifiedBy = modifiedBy;
  v.isDeleted = isDeleted;
  return v;
}

// --- template

Timestamp templateNow() {
  const auto now = Timestamp::now();
  // Integer division cuts off the last three digits: 123456789 ns becomes 123456000. Otherwise a
  // new template could differ from its own copy after a trip through JSON, because `dateFromJson`
  // returns whole microseconds.
  return Timestamp(now.seconds(), now.nanoseconds() / 1000 * 1000);
}

ExportTemplateViewModel ExportTemplateViewModel::initEmpty() {
  ExportTemplateViewModel t;
  t.creationDate = t.modifiedDate = templateNow();
  return t;
}

ExportTemplateDbModel ExportTemplateViewModel::toDbModel() const {
  ExportTemplateDbModel r;
  r.id = id;
  r.projectId = projectId;
  r.name = name;
  r.fileFormat = toRaw(fileFormat);
  if (filter) r.filter = filter->toDbModel();
  // The set's iteration order is unspecified, so equal templates may list their ids differently,
  // and equality of records compares the lists in order.
  for (const auto& language : languages) r.localeIds.push_back(language.localeId);
  r.exportOptions = ExportFileSpecsDbModel::fromViewModel(exportOptions);
  r.fileDelivery = ExportFileDeliveryDbModel::fromViewModel(fileDeliveryOptions);
  r.os = std::string(toRaw(os));
  r.creationDate = creationDate;
  r.modifiedDate = modifiedDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

// Works on a copy and leaves this object as it was, so the caller has to store the result.
ExportTemplateViewModel ExportTemplateViewModel::markedDeleted(const std::string& userId) const {
  ExportTemplateViewModel copy = *this;
  // A second deletion changes nothing, which preserves the date and user of the first.
  if (copy.isDeleted) return copy;
  copy.modifiedDate = templateNow();
  copy.modifiedBy = userId;
  copy.isDeleted = true;
  return copy;
}

std::string encodeExportTemplate(const ExportTemplateViewModel& t) {
  json j = json::object();
  j["id"] = t.id;
  j["projectId"] = t.projectId;
  j["name"] = t.name;
  j["fileFormat"] = t.fileFormat;
  if (t.filter) j["filter"] = toJson(*t.filter);
  json languages = json::array();
  // `encodeKnownLanguage` yields JSON text, which is parsed again so that the language nests as a
  // JSON value; pushing the text itself would store a quoted string. Decoding dumps each element
  // back to text for the same reason.
  for (const auto& language : t.languages) languages.push_back(platform::parseJson(encodeKnownLanguage(language)));
  j["languages"] = std::move(languages);
  j["exportOptions"] = optionsJson(t.exportOptions);
  j["fileDeliveryOptions"] = deliveryJson(t.fileDeliveryOptions);
  j["os"] = t.os;
  j["creationDate"] = jsonDate(t.creationDate);
  j["modifiedDate"] = jsonDate(t.modifiedDate);
  j["createdBy"] = t.createdBy;
  j["modifiedBy"] = t.modifiedBy;
  j["isDeleted"] = t.isDeleted;
  return j.dump();
}

// Fills a local object, so a throw part-way hands the caller nothing half-read. Apart from the
// filter and the base path, the keys are required, so adding another required key makes JSON
// written before it unreadable.
ExportTemplateViewModel decodeExportTemplate(const std::string& text) {
  const json j = parse(text);
  ExportTemplateViewModel t;
  t.id = strict_json::requiredAs<std::string>(j, "id");
  t.projectId = strict_json::requiredAs<std::string>(j, "projectId");
  t.name = strict_json::requiredAs<std::string>(j, "name");
  t.fileFormat = requiredCoded<SupportedExportFile>(j, "fileFormat");
  // A missing key and an explicit null both mean no filter; the encoder uses the first form.
  if (auto it = j.find("filter"); it != j.end() && !it->is_null()) {
    FilterViewModel filter;
    fromJson(*it, filter);
    t.filter = std::move(filter);
  }
  for (const auto& language : strict_json::requiredArray(j, "languages")) {
    t.languages.insert(decodeKnownLanguage(language.dump()));
  }
  t.exportOptions = optionsFromJson(strict_json::requiredObject(j, "exportOptions"));
  t.fileDeliveryOptions = deliveryFromJson(strict_json::requiredObject(j, "fileDeliveryOptions"));
  t.os = requiredCoded<KnownOS>(j, "os");
  t.creationDate = dateFromJson(strict_json::requiredAs<double>(j, "creationDate"));
  t.modifiedDate = dateFromJson(strict_json::requiredAs<double>(j, "modifiedDate"));
  t.createdBy = strict_json::requiredAs<std::string>(j, "createdBy");
  t.modifiedBy = strict_json::requiredAs<std::string>(j, "modifiedBy");
  t.isDeleted = strict_json::requiredAs<bool>(j, "isDeleted");
  return t;
}

// These four functions share the helpers used for whole templates, so the standalone text has the
// same shape as the nested object, and a changed key affects both.
std::string encodeExportOptions(const ExportFileSpecsViewModel& options) { return optionsJson(options).dump(); }
ExportFileSpecsViewModel decodeExportOptions(const std::string& text) { return optionsFromJson(parse(text)); }
std::string encodeFileDelivery(const ExportFileDeliveryViewModel& delivery) { return deliveryJson(delivery).dump(); }
ExportFileDeliveryViewModel decodeFileDelivery(const std::string& text) { return deliveryFromJson(parse(text)); }

}  // namespace tavrine

std::size_t std::hash<tavrine::ExportFileSpecsViewModel>::operator()(const tavrine::ExportFileSpecsViewModel& o) const {
  using tavrine::toRaw;
  // Equal options must give equal hashes, so a field that equality ignores must not be mixed in
  // here.
  return tavrine::hashOf(o.headerRowOption.rawValue(), o.delimiterOption.rawValue(), toRaw(o.indentationOption),
                         o.defaultTableNameOption.rawValue(), o.optionalEscapeCharacter.rawValue(),
                         std::string(toRaw(o.fileEncoding)), toRaw(o.placeHolderPattern),
                         tavrine::pluralHandlingRaw(o.pluralHandling), std::string(toRaw(o.fileVersion)),
                         toRaw(o.newLine));
}

std::size_t std::hash<tavrine::ExportFileDeliveryViewModel>::operator()(
    const tavrine::ExportFileDeliveryViewModel& d) const {
  return tavrine::hashOf(tavrine::toRaw(d.fileDelivery), d.dynamicPath, d.baseDynamicPath);
}

std::size_t std::hash<tavrine::ExportTemplateViewModel>::operator()(const tavrine::ExportTemplateViewModel& t) const {
  std::size_t seed = tavrine::hashOf(t.id, t.projectId, t.name, tavrine::toRaw(t.fileFormat));
  // The presence flag separates the two cases: without a filter only 0 is mixed in, with one 1 is
  // followed by the filter's hash.
  tavrine::hashMix(seed, t.filter ? 1 : 0);
  if (t.filter) tavrine::hashMix(seed, t.filter->hash());
  // Equal sets can iterate in different orders, so mixing the languages one after another could
  // give equal templates different hashes.
  tavrine::hashMix(seed, tavrine::unorderedHash(t.languages));
  tavrine::hashCombine(seed, t.exportOptions);
  tavrine::hashCombine(seed, t.fileDeliveryOptions);
  tavrine::hashCombine(seed, std::string(tavrine::toRaw(t.os)));
  // Both dates take part in the hash and in equality, so these identify one state of a template,
  // not its id. A copy from `markedDeleted` with a new date is a different value.
  tavrine::hashCombine(seed, t.creationDate.seconds());
  tavrine::hashCombine(seed, t.creationDate.nanoseconds());
  tavrine::hashCombine(seed, t.modifiedDate.seconds());
  tavrine::hashCombine(seed, t.modifiedDate.nanoseconds());
  tavrine::hashCombine(seed, t.createdBy);
  tavrine::hashCombine(seed, t.modifiedBy);
  tavrine::hashCombine(seed, t.isDeleted);
  return seed;
}

namespace tavrine {

ExportTemplateViewModel::ExportTemplateViewModel(const ExportTemplateViewModel&) = default;
ExportTemplateViewModel::ExportTemplateViewModel(ExportTemplateViewModel&&) noexcept = default;
ExportTemplateViewModel& ExportTemplateViewModel::operator=(const ExportTemplateViewModel&) = default;
ExportTemplateViewModel& ExportTemplateViewModel::operator=(ExportTemplateViewModel&&) noexcept = default;
ExportTemplateViewModel::~ExportTemplateViewModel() = default;
// Compares member by member, so a field added to the struct joins equality without a change here.
bool operator==(const ExportTemplateViewModel&, const ExportTemplateViewModel&) = default;

}  // namespace tavrine
