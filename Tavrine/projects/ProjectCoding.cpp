/*
 * Converts languages, countries, active milestones and projects to keyed property list values and
 * back. Each type has an encode and a decode that must agree on key names, value types and which
 * keys may be absent. A project contains the other three types, so its coding depends on theirs.
 * Enums with raw numbers and address labels are checked on decoding, where an unknown one raises a
 * dataCorrupted error instead of yielding an object.
 */
#include "Tavrine/projects/ProjectCoding.h"

#include "Tavrine/shared/coded/CodedPlist.h"

namespace plist = platform::plist;
using plist::KeyedDecoder;
using plist::KeyedEncoder;
using plist::Value;

// A field added to the struct is lost on a round trip until it is named both here and in decode.
Value plist::Coding<tavrine::KnownLanguage>::encode(const tavrine::KnownLanguage& l) {
  KeyedEncoder e;
  e.encode("id", l.id);
  e.encode("languageCode", l.languageCode);
  // Country and script are optional: the IfPresent calls here pair with decodeIfPresent below, and
  // changing one side alone breaks the match.
  e.encodeIfPresent("countryCode", l.countryCode);
  e.encodeIfPresent("scriptCode", l.scriptCode);
  e.encode("localeId", l.localeId);
  e.encode("locale", l.locale);
  e.encode("localizedName", l.localizedName);
  e.encode("localizedNameAndCountry", l.localizedNameAndCountry);
  e.encode("localizedCountry", l.localizedCountry);
  e.encode("localizedNameAndIdentifier", l.localizedNameAndIdentifier);
  e.encode("baseLanguage", l.baseLanguage);
  e.encode("localizedNameCountryAndIdentifier", l.localizedNameCountryAndIdentifier);
  // finish() is called on the encoder as an rvalue, so nothing may be added to it afterwards.
  return std::move(e).finish();
}

tavrine::KnownLanguage plist::Coding<tavrine::KnownLanguage>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::KnownLanguage l;
  l.id = d.decode<std::string>("id");
  l.languageCode = d.decode<std::string>("languageCode");
  l.countryCode = d.decodeIfPresent<std::string>("countryCode");
  l.scriptCode = d.decodeIfPresent<std::string>("scriptCode");
  l.localeId = d.decode<std::string>("localeId");
  l.locale = d.decode<std::string>("locale");
  // The localized texts are read back as they were stored, not worked out again from the codes, so
  // a decoded language keeps the wording it had when it was encoded.
  l.localizedName = d.decode<std::string>("localizedName");
  l.localizedNameAndCountry = d.decode<std::string>("localizedNameAndCountry");
  l.localizedCountry = d.decode<std::string>("localizedCountry");
  l.localizedNameAndIdentifier = d.decode<std::string>("localizedNameAndIdentifier");
  l.baseLanguage = d.decode<tavrine::SupportedBaseLanguage>("baseLanguage");
  l.localizedNameCountryAndIdentifier = d.decode<std::string>("localizedNameCountryAndIdentifier");
  return l;
}

Value plist::Coding<tavrine::TavrineCountry>::encode(const tavrine::TavrineCountry& c) {
  KeyedEncoder e;
  e.encode("englishName", c.englishName);
  e.encode("alpha3Code", c.alpha3Code);
  e.encode("alpha2Code", c.alpha2Code);
  e.encode("variableName", c.variableName);
  e.encode("localizedName", c.localizedName);
  e.encode("addressLabels", c.addressLabels);
  e.encode("unknownAddressFields", c.unknownAddressFields);
  // The key has to be spelled exactly as in decode; a change of spelling on both sides would still
  // leave values encoded earlier under the old key.
  e.encode("preferesAscendingAddressScope", c.preferesAscendingAddressScope);
  return std::move(e).finish();
}

tavrine::TavrineCountry plist::Coding<tavrine::TavrineCountry>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::TavrineCountry c;
  c.englishName = d.decode<std::string>("englishName");
  c.alpha3Code = d.decode<std::string>("alpha3Code");
  c.alpha2Code = d.decode<std::string>("alpha2Code");
  c.variableName = d.decode<std::string>("variableName");
  c.localizedName = d.decode<std::string>("localizedName");
  c.addressLabels = d.decode<std::vector<std::string>>("addressLabels");
  // Labels are checked on decoding only: encode writes whatever the list holds, so a label that
  // isAddressLabelName rejects can be written but not read back. One unknown label rejects the
  // whole country, while an empty list passes.
  for (const auto& label : c.addressLabels)
    if (!tavrine::isAddressLabelName(label))
      throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown address label " + label);
  c.unknownAddressFields = d.decode<bool>("unknownAddressFields");
  c.preferesAscendingAddressScope = d.decode<bool>("preferesAscendingAddressScope");
  return c;
}

Value plist::Coding<tavrine::ActiveMilestoneViewModel>::encode(const tavrine::ActiveMilestoneViewModel& m) {
  KeyedEncoder e;
  e.encode("id", m.id);
  e.encode("name", m.name);
  // The raw number is widened to 64 bits, the type that decode reads for this key.
  e.encode("designation", static_cast<std::int64_t>(tavrine::toRaw(m.designation)));
  e.encode("creationDate", m.creationDate);
  e.encode("createdBy", m.createdBy);
  return std::move(e).finish();
}

tavrine::ActiveMilestoneViewModel plist::Coding<tavrine::ActiveMilestoneViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  // The designation is read and checked first, so an unknown one is reported before the other
  // fields are looked at.
  const auto raw = d.decode<std::int64_t>("designation");
  const auto designation = tavrine::fromRaw<tavrine::MilestoneDesignation>(static_cast<int>(raw));
  // The lookup sees the number narrowed to int, so the comparison with the original is needed as
  // well. With a 32-bit int, 4294967297 narrows to 1 and could match a case of that value, but
  // 4294967297 != 1 rejects it. The message gives the number as stored.
  if (!designation || raw != static_cast<int>(raw))
    throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown designation " + std::to_string(raw));
  // The values are matched to the struct's members by position, so reordering its fields means
  // reordering this list. Braces also fix the evaluation order: id is decoded first, createdBy
  // last.
  return {d.decode<std::string>("id"), d.decode<std::string>("name"), *designation,
          d.decode<platform::docdb::Timestamp>("creationDate"), d.decode<std::string>("createdBy")};
}

// Nested objects are encoded as values of their own, so keys such as "id", "name" and
// "baseLanguage" can recur inside them without clashing with the project's. "baseLanguage" is a
// whole KnownLanguage here, but a SupportedBaseLanguage within a language.
Value plist::Coding<tavrine::ProjectViewModel>::encode(const tavrine::ProjectViewModel& p) {
  KeyedEncoder e;
  e.encode("id", p.id);
  e.encode("name", p.name);
  e.encode("organizationId", p.organizationId);
  e.encode("description", p.description);
  e.encode("brief", p.brief);
  e.encode("currentMilestoneId", p.currentMilestoneId);
  e.encode("nextMilestoneId", p.nextMilestoneId);
  e.encode("milestoneInfo", p.milestoneInfo);
  e.encode("baseLanguage", p.baseLanguage);
  e.encode("additionalLanguages", p.additionalLanguages);
  e.encode("keyType", tavrine::toRaw(p.keyType));
  e.encode("keysCount", p.keysCount);
  e.encode("blankCount", p.blankCount);
  e.encode("ongoingTaskCount", p.ongoingTaskCount);
  e.encode("ongoingOrderCount", p.ongoingOrderCount);
  // The temporary image, the local URL and the previous icon path may be missing; the relative
  // icon path is always written, even when empty.
  e.encodeIfPresent("temporaryIconReference", p.temporaryIconReference);
  e.encode("iconRelativePath", p.iconRelativePath);
  e.encodeIfPresent("iconFullLocalUrl", p.iconFullLocalUrl);
  e.encodeIfPresent("previousIconRelativePath", p.previousIconRelativePath);
  e.encode("softwareAvailability", p.softwareAvailability);
  e.encode("googleCloudLabel", p.googleCloudLabel);
  e.encode("requiredAttributes", p.requiredAttributes);
  e.encode("referencedExportRules", p.referencedExportRules);
  e.encode("modifiedDate", p.modifiedDate);
  e.encode("creationDate", p.creationDate);
  e.encode("createdBy", p.createdBy);
  e.encode("modifiedBy", p.modifiedBy);
  // A deleted project is encoded in full like any other; only this flag tells them apart.
  e.encode("isDeleted", p.isDeleted);
  return std::move(e).finish();
}

// The project is filled field by field in a local object, so an exception from any step discards
// it and the caller never receives a half-read project.
tavrine::ProjectViewModel plist::Coding<tavrine::ProjectViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::ProjectViewModel p;
  p.id = d.decode<std::string>("id");
  p.name = d.decode<std::string>("name");
  p.organizationId = d.decode<std::string>("organizationId");
  p.description = d.decode<std::string>("description");
  p.brief = d.decode<std::string>("brief");
  p.currentMilestoneId = d.decode<std::string>("currentMilestoneId");
  p.nextMilestoneId = d.decode<std::string>("nextMilestoneId");
  p.milestoneInfo = d.decode<std::vector<tavrine::ActiveMilestoneViewModel>>("milestoneInfo");
  p.baseLanguage = d.decode<tavrine::KnownLanguage>("baseLanguage");
  p.additionalLanguages = d.decode<std::vector<tavrine::KnownLanguage>>("additionalLanguages");
  const auto keyType = tavrine::fromRaw<tavrine::ProjectKeyType>(d.decode<std::int64_t>("keyType"));
  // fromRaw gives none for a number without a case; throwing here keeps the dereference below from
  // reading an empty optional.
  if (!keyType) throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted, "unknown keyType");
  p.keyType = *keyType;
  // The counts are taken as stored; they are neither recomputed nor compared with each other or
  // with zero.
  p.keysCount = d.decode<std::int64_t>("keysCount");
  p.blankCount = d.decode<std::int64_t>("blankCount");
  p.ongoingTaskCount = d.decode<std::int64_t>("ongoingTaskCount");
  p.ongoingOrderCount = d.decode<std::int64_t>("ongoingOrderCount");
  p.temporaryIconReference = d.decodeIfPresent<tavrine::ImageWrapper>("temporaryIconReference");
  p.iconRelativePath = d.decode<std::string>("iconRelativePath");
  p.iconFullLocalUrl = d.decodeIfPresent<std::string>("iconFullLocalUrl");
  p.previousIconRelativePath = d.decodeIfPresent<std::string>("previousIconRelativePath");
  p.softwareAvailability = d.decode<std::vector<tavrine::TavrineCountry>>("softwareAvailability");
  p.googleCloudLabel = d.decode<std::string>("googleCloudLabel");
  p.requiredAttributes = d.decode<std::vector<std::string>>("requiredAttributes");
  p.referencedExportRules = d.decode<std::vector<std::string>>("referencedExportRules");
  p.modifiedDate = d.decode<platform::docdb::Timestamp>("modifiedDate");
  p.creationDate = d.decode<platform::docdb::Timestamp>("creationDate");
  p.createdBy = d.decode<std::string>("createdBy");
  p.modifiedBy = d.decode<std::string>("modifiedBy");
  p.isDeleted = d.decode<bool>("isDeleted");
  return p;
}
