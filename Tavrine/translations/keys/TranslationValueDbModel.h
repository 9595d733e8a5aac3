#pragma once
// The stored form of one translation value: an entry of the "translations"
// map of a key document, under the value's id (locale id "|~|" plural form).
// Readers never fail; writers leave absent optionals out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/translations/keys/LocalizableContentDbModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/InternedText.h"
#include "Tavrine/shared/SharedOptional.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {
class FieldCursor;
}

namespace tavrine {

class LanguageProvider;
class LanguageRef;
class FileCacher;
struct StatusViewModel;
struct TranslationValueViewModel;

// A stored locale id as values keep it, with its language.
struct StoredLocale {
  InternedText localeId;
  LanguageRef language;
};

struct TranslationValueDbModel {
  bool isBase = false;
  std::string localeId;
  std::string pluralForm;
  std::string phrase;
  std::int64_t providedBy = 0;
  std::vector<std::int64_t> issues;
  std::optional<std::string> statusId;
  std::optional<std::string> associatedConfirmationCode;
  std::optional<std::string> associatedTaskId;
  std::optional<LocalizableContentDbModel> localizableContent;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  // Written only when not empty: earlier records have none.
  std::string variant;
  bool isDeleted = false;

  std::string id() const;

  // The full form, for whole-key writes; a value with a file has no "phrase".
  platform::docdb::Map toDictionary() const;
  // The ten entries a batch import merge-writes, and a variant's name.
  platform::docdb::Map toImportDictionary() const;
  static TranslationValueDbModel initFromDictionary(const platform::docdb::Map& map);
  // The same, moving the texts out of the map.
  static TranslationValueDbModel initFromDictionary(platform::docdb::Map&& map);
  // The same, read from the value's entries in its stored document.
  static TranslationValueDbModel initFromStored(platform::docdb::FieldCursor fields);

  // `status` is the status whose id is statusId, or none.
  TranslationValueViewModel toViewModel(const LanguageProvider& languages, const FileCacher* files,
                                        const std::optional<StatusViewModel>& status) const&;
  // The same, taking the texts out of this record.
  TranslationValueViewModel toViewModel(const LanguageProvider& languages, const FileCacher* files,
                                        const std::optional<StatusViewModel>& status) &&;
  // initFromStored(fields).toViewModel(...) in one step, the texts copied once
  // from the stored bytes; `languageOf` gives the language of a stored locale
  // id, `statusOf` the status of a status id.
  static TranslationValueViewModel viewModelFromStored(
      platform::docdb::FieldCursor fields, const std::function<StoredLocale(std::string_view localeId)>& languageOf,
      const FileCacher* files, const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf);

  friend bool operator==(const TranslationValueDbModel&, const TranslationValueDbModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationValueDbModel> {
  std::size_t operator()(const tavrine::TranslationValueDbModel& v) const;
};
