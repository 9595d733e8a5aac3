#pragma once
// One translation of one key in memory: one language and plural form, with
// who provided it, issues, status, the order or task that holds it, an
// attached file and audit fields. An immutable value; every change is a copy.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/InternedText.h"
#include "Tavrine/shared/SharedOptional.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/translations/keys/TranslationProvidedBy.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/PluralForm.h"
#include "Tavrine/shared/coded/TranslationIssue.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct TranslationValueDbModel;

struct TranslationValueViewModel {
  // Ordered to leave no padding: a project holds hundreds of thousands.
  // Shared, as the language: values are many, languages few.
  InternedText localeId;
  LanguageRef language;
  AttributedText phrase;
  std::vector<TranslationIssue> issues;
  // Kept apart and shared: most values have none of these.
  SharedOptional<StatusViewModel> translationStatus;
  SharedOptional<std::string> associatedConfirmationCode;
  SharedOptional<std::string> associatedTaskId;
  SharedOptional<LocalizableContentViewModel> localizableContent;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  // Shared: a project's values have a few authors.
  InternedText createdBy;
  InternedText modifiedBy;
  // Empty for the language's own text; else the variant of it the file gave
  // ("device:ipad", "substitution:count"), a value beside the plain ones.
  InternedText variant;
  PluralForm pluralForm = PluralForm::other;
  TranslationProvidedBy providedBy = TranslationProvidedBy::human;
  bool isBaseValue = true;
  bool isDeleted = false;

  // The blank value the create-key form starts with: both dates now.
  static TranslationValueViewModel blank();

  // localeId "|~|" plural form, then "|~|" variant for a variant.
  std::string id() const;
  // No locale id, a blank phrase and no file.
  bool isEmpty() const;

  TranslationValueViewModel withPluralForm(PluralForm form, bool keepStatus) const;
  TranslationValueViewModel withConfirmationCode(std::optional<std::string> code) const;
  TranslationValueViewModel withLocalizableContent(std::optional<LocalizableContentViewModel> content) const;
  // These three stamp modifiedDate with now.
  TranslationValueViewModel withStatus(std::optional<StatusViewModel> status, const std::string& userId) const;
  TranslationValueViewModel withPhrase(AttributedText text, TranslationProvidedBy provider, const std::string& userId) const;
  TranslationValueViewModel withPlainPhrase(std::string text, TranslationProvidedBy provider, const std::string& userId) const;

  TranslationValueDbModel toDbModel() const;

  friend bool operator==(const TranslationValueViewModel&, const TranslationValueViewModel&);
};

// The id of a value of `localeId` in `form`, of `variant` when not empty.
std::string translationValueId(std::string_view localeId, std::string_view pluralFormRaw,
                               std::string_view variant = {});

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationValueViewModel> {
  std::size_t operator()(const tavrine::TranslationValueViewModel& v) const;
};
