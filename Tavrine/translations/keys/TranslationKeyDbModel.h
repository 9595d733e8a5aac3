#pragma once
// The stored record of one translation key: one document per key in the
// project's "translationKeys" collection, the document id being the key's
// name. Full map (whole-key writes), import map (batch-import merges) and a
// tolerant reader. A plain value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct TranslationKeyViewModel;
struct KeyConversionContext;
class StoredValueLanguages;
class PackedValueSlab;

struct TranslationKeyDbModel {
  std::string id;
  std::string projectId;
  std::string secondaryId;
  std::string basePhrase;
  std::string description;
  std::map<std::string, TranslationValueDbModel> translations;
  bool isPlural = false;
  std::set<std::string> platforms;
  std::set<std::string> tags;
  std::int64_t charLimit = 0;
  std::set<std::string> features;
  std::set<std::string> milestones;
  std::int64_t bucket = 0;
  bool hasScreenshots = false;
  std::int64_t capitalization = 37;
  std::map<std::string, std::string> customAttributes;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // At least one value carries a file in place of a text.
  bool hasLocalizableContent() const;

  platform::docdb::Map toDictionary() const;
  platform::docdb::Map toImportDictionary() const;
  // Never fails; a missing bucket is drawn anew from 0 to 23.
  static TranslationKeyDbModel initFromDictionary(const platform::docdb::Map& map);
  // The same, taking the texts out of the map.
  static TranslationKeyDbModel initFromDictionary(platform::docdb::Map&& map);

  // A key read from its stored document's entries in one pass, without the
  // maps decoding builds (neither of its own fields nor of its values): the
  // same key as initFromDictionary(map).toViewModel(). A reader of many keys
  // passes its `languages`.
  static TranslationKeyViewModel viewModelFromStored(platform::docdb::FieldCursor document,
                                                     const KeyConversionContext& context,
                                                     StoredValueLanguages* languages = nullptr);
  // The same into `into`, a key as default-made, except that its id, project
  // id and key are left empty for the caller, who has them from where the
  // document is: a load converts each key in its place in the loaded array.
  // With a `slab`, the key's packed values go into it and reach `into` when
  // the slab is sealed: `into` stays where it is until then.
  static void viewModelFromStored(platform::docdb::FieldCursor document, const KeyConversionContext& context,
                                  StoredValueLanguages* languages, TranslationKeyViewModel& into,
                                  PackedValueSlab* slab = nullptr);
  TranslationKeyViewModel toViewModel(const KeyConversionContext& context) const&;
  // The same, taking the texts and values out of this record.
  TranslationKeyViewModel toViewModel(const KeyConversionContext& context) &&;

  friend bool operator==(const TranslationKeyDbModel&, const TranslationKeyDbModel&) = default;
};

// A uniformly random bucket from 0 to 23.
std::int64_t randomKeyBucket();

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationKeyDbModel> {
  std::size_t operator()(const tavrine::TranslationKeyDbModel& k) const;
};
