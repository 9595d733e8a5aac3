#include "Tavrine/translations/keys/TranslationKeyDbModel.h"

#include <functional>
#include <iterator>
#include <random>
#include <string_view>

#include "Tavrine/translations/keys/KeyConversionContext.h"
#include "Tavrine/translations/keys/PackedTranslationValues.h"
#include "Tavrine/translations/keys/StoredFieldNames.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/RandomIds.h"
#include "platform/docdb/FieldCursor.h"

namespace tavrine {

namespace docdb = platform::docdb;

std::int64_t randomKeyBucket() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_int_distribution<std::int64_t>(0, 23)(engine);
}

bool TranslationKeyDbModel::hasLocalizableContent() const {
  for (const auto& [id, value] : translations) {
    if (value.localizableContent) return true;
  }
  return false;
}

namespace {

std::string storedSecondaryId(const std::string& secondaryId) {
  return isBlank(secondaryId) ? randomDocumentId() : secondaryId;
}

docdb::Map stringMapValue(const std::map<std::string, std::string>& map) {
  docdb::Map out;
  for (const auto& [k, v] : map) out.emplace(k, v);
  return out;
}

}  // namespace

docdb::Map TranslationKeyDbModel::toDictionary() const {
  docdb::Map values;
  for (const auto& [valueId, value] : translations) values.emplace(valueId, value.toDictionary());
  docdb::Map map{
      {"id", id},
      {"projectId", projectId},
      {"basePhrase", basePhrase},
      {"description", description},
      {"isPlural", isPlural},
      {"platforms", fields::stringArray(platforms)},
      {"tags", fields::stringArray(tags)},
      {"charLimit", charLimit},
      {"features", fields::stringArray(features)},
      {"milestones", fields::stringArray(milestones)},
      {"bucket", bucket},
      {"hasScreenshots", hasScreenshots},
      {"capitalization", capitalization},
      {"modifiedDate", modifiedDate},
      {"creationDate", creationDate},
      {"createdBy", createdBy},
      {"modifiedBy", modifiedBy},
      {"isDeleted", isDeleted},
      {"secondaryId", storedSecondaryId(secondaryId)},
      {"translations", std::move(values)},
      {"customAttributes", stringMapValue(customAttributes)},
  };
  if (hasLocalizableContent()) {
    for (auto key : {"basePhrase", "charLimit", "isPlural", "capitalization"}) map.erase(key);
  }
  return map;
}

docdb::Map TranslationKeyDbModel::toImportDictionary() const {
  docdb::Map values;
  for (const auto& [valueId, value] : translations) values.emplace(valueId, value.toImportDictionary());
  docdb::Map map{
      {"isPlural", isPlural},
      {"modifiedDate", modifiedDate},
      {"creationDate", creationDate},
      {"createdBy", createdBy},
      {"modifiedBy", modifiedBy},
      {"bucket", bucket},
      {"isDeleted", false},
      {"secondaryId", storedSecondaryId(secondaryId)},
      {"translations", std::move(values)},
      {"customAttributes", stringMapValue(customAttributes)},
  };
  if (!basePhrase.empty()) map.emplace("basePhrase", basePhrase);
  if (!isBlank(description)) map.emplace("description", description);
  return map;
}

namespace {

// The key's fields but its values; those each reader takes its own way.
TranslationKeyDbModel keyRecordWithoutValues(const docdb::Map& map) {
  TranslationKeyDbModel k;
  k.id = record::text(map, "id", fallbackEntityId);
  k.projectId = record::text(map, "projectId", fallbackProjectId);
  k.secondaryId = record::text(map, "secondaryId");
  k.basePhrase = record::text(map, "basePhrase");
  k.description = record::text(map, "description");
  k.isPlural = record::flag(map, "isPlural");
  k.platforms = fields::stringSet(map, "platforms");
  k.tags = fields::stringSet(map, "tags");
  k.charLimit = fields::integer(map, "charLimit");
  k.features = fields::stringSet(map, "features");
  k.milestones = fields::stringSet(map, "milestones");
  auto bucket = fields::optInteger(map, "bucket");
  k.bucket = bucket ? *bucket : randomKeyBucket();
  k.hasScreenshots = record::flag(map, "hasScreenshots");
  k.capitalization = fields::integer(map, "capitalization", 37);
  k.customAttributes = fields::stringMap(map, "customAttributes");
  k.modifiedDate = record::timestamp(map, "modifiedDate");
  k.creationDate = record::timestamp(map, "creationDate");
  k.createdBy = record::text(map, "createdBy", fallbackUserId);
  k.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  k.isDeleted = record::flag(map, "isDeleted");
  return k;
}

// The number of a key's own field by its name, -1 for none: 0 id,
// 1 projectId, 2 secondaryId, 3 basePhrase, 4 description, 5 isPlural,
// 6 platforms, 7 tags, 8 charLimit, 9 features, 10 milestones, 11 bucket,
// 12 hasScreenshots, 13 capitalization, 14 customAttributes, 15 modifiedDate,
// 16 creationDate, 17 createdBy, 18 modifiedBy, 19 isDeleted, 20 translations.
int keyFieldOf(std::string_view name) {
  // By size, then a letter or two: a key has a score of fields, a load
  // tens of thousands of keys.
  auto is = [&](const auto& text, int field) { return sameBytes(name.data(), text) ? field : -1; };
  switch (name.size()) {
    case 2: return is("id", 0);
    case 4: return is("tags", 7);
    case 6: return is("bucket", 11);
    case 8: return name[0] == 'i' ? is("isPlural", 5) : is("features", 9);
    case 9:
      switch (name[0]) {
        case 'p': return name[1] == 'r' ? is("projectId", 1) : is("platforms", 6);
        case 'c': return name[1] == 'h' ? is("charLimit", 8) : is("createdBy", 17);
        default: return is("isDeleted", 19);
      }
    case 10: return name[0] == 'b' ? is("basePhrase", 3) : name[1] == 'i' ? is("milestones", 10) : is("modifiedBy", 18);
    case 11: return name[0] == 's' ? is("secondaryId", 2) : is("description", 4);
    case 12:
      return name[0] == 'm' ? is("modifiedDate", 15) : name[0] == 'c' ? is("creationDate", 16) : is("translations", 20);
    case 14: return name[0] == 'h' ? is("hasScreenshots", 12) : is("capitalization", 13);
    case 16: return is("customAttributes", 14);
    default: return -1;
  }
}

// The key's fields read in one pass over its stored entries, as
// keyRecordWithoutValues reads them from the decoded map (the first entry of
// a name stands, a mistyped one gives the field's default), and where its
// values are.
// Without `withIds`, the id and project id are left empty (and unread) for
// the caller, who has them from elsewhere.
// Stepping with nextLaidOut() alone when `kLaidOut`, so that the cursor stays
// in registers.
template <bool kLaidOut>
[[gnu::always_inline]] inline TranslationKeyDbModel keyRecordOfStoredAs(docdb::FieldCursor& entries,
                                                                        std::optional<docdb::FieldCursor>* values,
                                                                        bool withIds) {
  // Texts are made at their size and moved in: assigned into an empty
  // string they would get room to grow, which the loaded key keeps.
  TranslationKeyDbModel k;
  k.capitalization = 37;
  k.modifiedDate = k.creationDate = referenceDate();
  std::optional<std::int64_t> bucket;
  std::uint32_t seen = 0;
  std::uint32_t read = 0;  // the texts read, which need no stand-in
  auto text = [&](std::string& into, int field) {
    if (auto t = entries.text()) {
      into = std::string(*t);
      read |= 1u << field;
    }
  };
  auto flag = [&](bool& into) {
    if (auto b = entries.boolean()) into = *b;
  };
  auto date = [&](docdb::Timestamp& into) {
    if (auto t = entries.timestamp()) into = *t;
  };
  // Arrays and maps are rare beside the rest: decoded and read as the map reader does.
  auto decoded = [&](std::string_view name) {
    docdb::Map one;
    one.emplace(std::string(name), entries.value());
    return one;
  };
  while (kLaidOut ? entries.nextLaidOut() : entries.next()) {
    const int field = keyFieldOf(entries.name());
    if (field < 0 || (seen & (1u << field))) continue;
    seen |= 1u << field;
    switch (field) {
      case 0:
        if (withIds) text(k.id, 0);
        break;
      case 1:
        if (withIds) text(k.projectId, 1);
        break;
      case 2: text(k.secondaryId, 2); break;
      case 3: text(k.basePhrase, 3); break;
      case 4: text(k.description, 4); break;
      case 5: flag(k.isPlural); break;
      case 6: k.platforms = fields::stringSet(decoded("platforms"), "platforms"); break;
      case 7: k.tags = fields::stringSet(decoded("tags"), "tags"); break;
      case 8:
        if (auto i = entries.integer()) k.charLimit = *i;
        break;
      case 9: k.features = fields::stringSet(decoded("features"), "features"); break;
      case 10: k.milestones = fields::stringSet(decoded("milestones"), "milestones"); break;
      case 11: bucket = entries.integer(); break;
      case 12: flag(k.hasScreenshots); break;
      case 13:
        if (auto i = entries.integer()) k.capitalization = *i;
        break;
      case 14: k.customAttributes = fields::stringMap(decoded("customAttributes"), "customAttributes"); break;
      case 15: date(k.modifiedDate); break;
      case 16: date(k.creationDate); break;
      case 17: text(k.createdBy, 17); break;
      case 18: text(k.modifiedBy, 18); break;
      case 19: flag(k.isDeleted); break;
      case 20: *values = entries.map(); break;
    }
  }
  k.bucket = bucket ? *bucket : randomKeyBucket();
  // The stand-ins are made only where needed: each is a heap allocation.
  if (withIds && !(read & 1u << 0)) k.id = std::string(fallbackEntityId);
  if (withIds && !(read & 1u << 1)) k.projectId = std::string(fallbackProjectId);
  if (!(read & 1u << 17)) k.createdBy = std::string(fallbackUserId);
  if (!(read & 1u << 18)) k.modifiedBy = std::string(fallbackUserId);
  return k;
}

TranslationKeyDbModel keyRecordOfStored(docdb::FieldCursor entries, std::optional<docdb::FieldCursor>* values,
                                        bool withIds) {
  if (entries.laidOut()) {
    docdb::FieldCursor laidOut = entries;  // a copy whose address no general step takes
    return keyRecordOfStoredAs<true>(laidOut, values, withIds);
  }
  return keyRecordOfStoredAs<false>(entries, values, withIds);
}

}  // namespace

// Entries that are maps are kept even beside a malformed one, so that a
// later whole-key write does not drop them.
TranslationKeyDbModel TranslationKeyDbModel::initFromDictionary(const docdb::Map& map) {
  TranslationKeyDbModel k = keyRecordWithoutValues(map);
  if (const auto* values = fields::map(map, "translations")) {
    for (const auto& [valueId, entry] : *values) {
      if (const auto* m = entry.ifMap()) k.translations.emplace(valueId, TranslationValueDbModel::initFromDictionary(*m));
    }
  }
  return k;
}

TranslationKeyDbModel TranslationKeyDbModel::initFromDictionary(docdb::Map&& map) {
  TranslationKeyDbModel k = keyRecordWithoutValues(map);
  auto values = map.find("translations");
  if (values == map.end() || !values->second.ifMap()) return k;
  // The map is this call's own: its values' maps are taken apart as they are read.
  auto& entries = const_cast<docdb::Map&>(*values->second.ifMap());
  for (auto& [valueId, entry] : entries) {
    if (const auto* m = entry.ifMap()) {
      k.translations.emplace_hint(k.translations.end(), valueId,
                                  TranslationValueDbModel::initFromDictionary(std::move(const_cast<docdb::Map&>(*m))));
    }
  }
  return k;
}

namespace {

std::optional<StatusViewModel> statusOf(const TranslationValueDbModel& value, const KeyConversionContext& context) {
  if (value.statusId) {
    if (auto it = context.statuses.find(*value.statusId); it != context.statuses.end()) return it->second;
  }
  return std::nullopt;
}

// Fills `vm`, a key as default-made.
template <class Record>
void fillViewModel(Record&& record, const KeyConversionContext& context, TranslationKeyViewModel& vm) {
  constexpr bool owned = !std::is_lvalue_reference_v<Record>;
  vm.id = record.id;
  vm.projectId = std::forward<Record>(record).projectId;
  vm.key = AttributedText(std::forward<Record>(record).id);
  vm.secondaryId = std::forward<Record>(record).secondaryId;
  vm.basePhrase = AttributedText(std::forward<Record>(record).basePhrase);
  vm.description = AttributedText(std::forward<Record>(record).description);
  auto hint = vm.translationValues.end();
  for (auto& [valueId, value] : record.translations) {
    const auto status = statusOf(value, context);
    // Both maps have the same order: each value goes in at the end.
    if constexpr (owned) {
      hint = vm.translationValues.emplace_hint(
          hint, valueId, std::move(value).toViewModel(*context.languageProvider, context.fileCacher, status));
    } else {
      hint = vm.translationValues.emplace_hint(
          hint, valueId, value.toViewModel(*context.languageProvider, context.fileCacher, status));
    }
    ++hint;
  }
  vm.isPlural = record.isPlural;
  auto pick = [](const std::set<std::string>& ids, const auto& table) {
    std::vector<std::decay_t<decltype(table.begin()->second)>> out;
    for (const auto& i : ids) {
      if (auto it = table.find(i); it != table.end()) out.push_back(it->second);
    }
    return out;
  };
  // Set only through the setters: a key with no lists then allocates none.
  vm.setPlatforms(pick(record.platforms, context.platforms));
  vm.setTags(pick(record.tags, context.tags));
  vm.setFeatures(pick(record.features, context.features));
  vm.setMilestones(pick(record.milestones, context.milestones));
  vm.setScreenshots(context.screenshots);
  vm.areScreenshotsLoaded = context.areScreenshotsLoaded;
  vm.hasScreenshots = record.hasScreenshots;
  vm.charLimit = record.charLimit;
  vm.bucket = record.bucket;
  vm.isDeleted = record.isDeleted;
  vm.setCustomAttributes(std::forward<Record>(record).customAttributes);
  vm.modifiedDate = record.modifiedDate;
  vm.creationDate = record.creationDate;
  vm.createdBy = std::forward<Record>(record).createdBy;
  vm.modifiedBy = std::forward<Record>(record).modifiedBy;
  auto option = fromRaw<CapitalizationOption>(record.capitalization);
  vm.capitalizationPreference = option ? *option : CapitalizationOption::original;
}

template <class Record>
TranslationKeyViewModel keyViewModel(Record&& record, const KeyConversionContext& context) {
  TranslationKeyViewModel vm;
  fillViewModel(std::forward<Record>(record), context, vm);
  return vm;
}

}  // namespace

StoredLocale StoredValueLanguages::at(std::size_t place, std::string_view storedLocaleId) {
  if (place < places_.size() && places_[place].localeId == storedLocaleId) return places_[place];
  if (place >= places_.size()) places_.resize(place + 1);
  places_[place] = {InternedText(storedLocaleId), languages_->languageForStoredLocaleId(storedLocaleId)};
  return places_[place];
}

InternedText StoredValueLanguages::valueId(std::size_t place, std::string_view storedId) {
  if (place < ids_.size() && ids_[place] == storedId) return ids_[place];
  if (place >= ids_.size()) ids_.resize(place + 1);
  ids_[place] = InternedText(storedId);
  return ids_[place];
}

namespace {

// The stored values `values` reads, packed into `vm` as they come.
void addStoredValues(TranslationKeyViewModel& vm, const docdb::FieldCursor* values, const KeyConversionContext& context,
                     StoredValueLanguages* languages, PackedValueSlab* slab) {
  if (!values) return;
  // The values of a key share a few statuses: each is looked up and kept once.
  std::vector<std::pair<std::string_view, SharedOptional<StatusViewModel>>> statuses;
  const std::function<SharedOptional<StatusViewModel>(std::string_view)> statusOfId = [&](std::string_view id) {
    for (const auto& [seen, status] : statuses) {
      if (seen == id) return status;
    }
    auto it = context.statuses.find(std::string(id));
    SharedOptional<StatusViewModel> status;
    if (it != context.statuses.end()) status = it->second;
    statuses.emplace_back(id, status);
    return status;
  };
  // What the look-up reads, behind one reference: a function of three
  // would be allocated for every key.
  struct Lookup {
    StoredValueLanguages* languages;
    const KeyConversionContext& context;
    std::size_t place = 0;
  } lookup{languages, context};
  std::size_t& place = lookup.place;
  const std::function<StoredLocale(std::string_view)> languageOf = [&lookup](std::string_view localeId) {
    return lookup.languages ? lookup.languages->at(lookup.place, localeId)
                            : StoredLocale{InternedText(localeId),
                                           lookup.context.languageProvider->languageForStoredLocaleId(localeId)};
  };
  docdb::FieldCursor entries = *values;
  auto& built = vm.translationValues;
  // Stored ids come in order: the values are packed as they come. An id out
  // of order (or again) turns the rest into a plain map, where the first
  // entry of an id stands, as in a decoded map.
  PackedTranslationValues::Builder packer(slab);
  bool packing = true;
  // While packing, values of the usual kind laid out as written are packed
  // in runs; the loop's body takes any other, on the entry a run stopped on.
  const bool laidOut = entries.laidOut();
  for (;; ++place) {
    if (packing && laidOut) {
      if (!packer.addPlainStoredRun(entries, place, languageOf, statusOfId)) break;
    } else if (!entries.next()) {
      break;
    }
    // Read through a copy: the cursor stays in registers.
    auto value = docdb::FieldCursor(entries).map();
    if (!value) continue;
    const auto id = entries.name();
    auto convert = [&] {
      return TranslationValueDbModel::viewModelFromStored(*value, languageOf, context.fileCacher, statusOfId);
    };
    if (packing) {
      if (packer.takes(id)) {
        if (!packer.addPlainStored(id, *value, languageOf, statusOfId)) {
          packStoredValue(packer, id, *value, languageOf, context.fileCacher, statusOfId);
        }
        continue;
      }
      built = TranslationValueMap(packer.finish());
      built.reserve(values->count());
      packing = false;
    }
    const bool last = built.sortsLast(id);
    if (!last && built.contains(id)) continue;
    InternedText valueId = languages ? languages->valueId(place, id) : InternedText(id);
    if (last) {
      built.appendLastMade(std::move(valueId), convert);
    } else {
      built.emplace(std::move(valueId), convert());
    }
  }
  if (packing) packer.finishInto(built);
}

}  // namespace

TranslationKeyViewModel TranslationKeyDbModel::viewModelFromStored(docdb::FieldCursor document,
                                                                 const KeyConversionContext& context,
                                                                 StoredValueLanguages* languages) {
  TranslationKeyViewModel vm;
  std::optional<docdb::FieldCursor> values;
  fillViewModel(keyRecordOfStored(document, &values, true), context, vm);
  addStoredValues(vm, values ? &*values : nullptr, context, languages, nullptr);
  return vm;
}

void TranslationKeyDbModel::viewModelFromStored(docdb::FieldCursor document, const KeyConversionContext& context,
                                                StoredValueLanguages* languages, TranslationKeyViewModel& into,
                                                PackedValueSlab* slab) {
  std::optional<docdb::FieldCursor> values;
  fillViewModel(keyRecordOfStored(document, &values, false), context, into);
  addStoredValues(into, values ? &*values : nullptr, context, languages, slab);
}

TranslationKeyViewModel TranslationKeyDbModel::toViewModel(const KeyConversionContext& context) const& {
  return keyViewModel(*this, context);
}

TranslationKeyViewModel TranslationKeyDbModel::toViewModel(const KeyConversionContext& context) && {
  return keyViewModel(std::move(*this), context);
}

}  // namespace tavrine

std::size_t std::hash<tavrine::TranslationKeyDbModel>::operator()(const tavrine::TranslationKeyDbModel& k) const {
  using tavrine::hashCombine;
  std::size_t h = 0;
  hashCombine(h, k.id);
  hashCombine(h, k.projectId);
  hashCombine(h, k.secondaryId);
  hashCombine(h, k.basePhrase);
  hashCombine(h, k.description);
  hashCombine(h, k.translations);
  hashCombine(h, k.isPlural);
  for (const auto* set : {&k.platforms, &k.tags}) {
    for (const auto& s : *set) hashCombine(h, s);
  }
  hashCombine(h, k.charLimit);
  for (const auto* set : {&k.features, &k.milestones}) {
    for (const auto& s : *set) hashCombine(h, s);
  }
  hashCombine(h, k.bucket);
  hashCombine(h, k.hasScreenshots);
  hashCombine(h, k.capitalization);
  hashCombine(h, k.customAttributes);
  hashCombine(h, k.modifiedDate);
  hashCombine(h, k.creationDate);
  hashCombine(h, k.createdBy);
  hashCombine(h, k.modifiedBy);
  hashCombine(h, k.isDeleted);
  return h;
}
