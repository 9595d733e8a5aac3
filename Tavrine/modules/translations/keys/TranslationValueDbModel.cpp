#include "Tavrine/modules/translations/keys/TranslationValueDbModel.h"

#include "Tavrine/modules/storage/FileCacher.h"
#include "Tavrine/modules/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

namespace docdb = platform::docdb;

std::string TranslationValueDbModel::id() const { return translationValueId(localeId, pluralForm); }

docdb::Map TranslationValueDbModel::toDictionary() const {
  docdb::Array issueNumbers;
  for (auto issue : issues) issueNumbers.emplace_back(issue);
  docdb::Map map{
      {"isBase", isBase},           {"localeId", localeId},         {"pluralForm", pluralForm},
      {"phrase", phrase},           {"providedBy", providedBy},     {"issues", std::move(issueNumbers)},
      {"creationDate", creationDate}, {"modifiedDate", modifiedDate}, {"createdBy", createdBy},
      {"modifiedBy", modifiedBy},   {"isDeleted", isDeleted},
  };
  if (statusId) map.emplace("statusId", *statusId);
  if (associatedConfirmationCode) map.emplace("associatedConfirmationCode", *associatedConfirmationCode);
  if (associatedTaskId) map.emplace("associatedTaskId", *associatedTaskId);
  if (localizableContent) {
    map.emplace("localizableContent", localizableContent->toDictionary());
    map.erase("phrase");
  }
  return map;
}

docdb::Map TranslationValueDbModel::toImportDictionary() const {
  return {
      {"isBase", isBase},           {"localeId", localeId},         {"pluralForm", pluralForm},
      {"phrase", phrase},           {"providedBy", providedBy},     {"creationDate", creationDate},
      {"modifiedDate", modifiedDate}, {"createdBy", createdBy},     {"modifiedBy", modifiedBy},
      {"isDeleted", isDeleted},
  };
}

TranslationValueDbModel TranslationValueDbModel::initFromDictionary(const docdb::Map& map) {
  TranslationValueDbModel v;
  v.isBase = record::flag(map, "isBase");
  v.localeId = record::text(map, "localeId", "en");
  v.pluralForm = record::text(map, "pluralForm");
  v.phrase = record::text(map, "phrase");
  v.providedBy = fields::integer(map, "providedBy");
  // An array with any element that is no integer reads as no issues.
  if (const auto* e = fields::find(map, "issues"); e && e->ifArray()) {
    std::vector<std::int64_t> numbers;
    bool allIntegers = true;
    for (const auto& element : *e->ifArray()) {
      if (const auto* i = element.ifInteger()) {
        numbers.push_back(*i);
      } else {
        allIntegers = false;
        break;
      }
    }
    if (allIntegers) v.issues = std::move(numbers);
  }
  v.statusId = record::optionalText(map, "statusId");
  v.associatedConfirmationCode = record::optionalText(map, "associatedConfirmationCode");
  v.associatedTaskId = record::optionalText(map, "associatedTaskId");
  if (const auto* content = fields::map(map, "localizableContent")) {
    v.localizableContent = LocalizableContentDbModel::initFromDictionary(*content);
  }
  v.creationDate = record::timestamp(map, "creationDate");
  v.modifiedDate = record::timestamp(map, "modifiedDate");
  v.createdBy = record::text(map, "createdBy", fallbackUserId);
  v.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  v.isDeleted = record::flag(map, "isDeleted");
  return v;
}

namespace {

// A record (copied from, or moved from when it is an rvalue) to its view
// model. Every field is given at once: the default language of a value
// would read the localized texts of the unknown language for nothing.
template <class Record>
TranslationValueViewModel valueViewModel(Record&& r, const LanguageProvider& languages, const FileCacher* files,
                                         const std::optional<StatusViewModel>& status) {
  std::vector<TranslationIssue> issues;
  for (auto number : r.issues) {
    if (auto issue = fromRaw<TranslationIssue>(number)) issues.push_back(*issue);
  }
  std::optional<LocalizableContentViewModel> content;
  if (r.localizableContent) {
    LocalizableContentViewModel c;
    c.relativePath = r.localizableContent->relativePath;
    c.fileName = r.localizableContent->fileName;
    if (files && !isBlank(c.relativePath)) {
      if (auto local = files->constructLocalUrl(c.relativePath)) c.localUrl = local->string();
    }
    c.uti = fromRaw<SupportedFileUti>(r.localizableContent->uti).value_or(SupportedFileUti::text);
    content = std::move(c);
  }
  auto language = languages.languageForStoredLocaleId(r.localeId);
  const auto pluralForm = fromRaw<PluralForm>(r.pluralForm).value_or(PluralForm::other);
  return TranslationValueViewModel{
      .isBaseValue = r.isBase,
      .localeId = std::forward<Record>(r).localeId,
      .language = std::move(language),
      .pluralForm = pluralForm,
      .phrase = AttributedText(std::forward<Record>(r).phrase),
      .providedBy = fromRaw<TranslationProvidedBy>(r.providedBy).value_or(TranslationProvidedBy::human),
      .issues = std::move(issues),
      .translationStatus = status,
      .associatedConfirmationCode = std::forward<Record>(r).associatedConfirmationCode,
      .associatedTaskId = std::forward<Record>(r).associatedTaskId,
      .localizableContent = std::move(content),
      .creationDate = r.creationDate,
      .modifiedDate = r.modifiedDate,
      .createdBy = std::forward<Record>(r).createdBy,
      .modifiedBy = std::forward<Record>(r).modifiedBy,
      .isDeleted = r.isDeleted,
  };
}

}  // namespace

TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) const& {
  return valueViewModel(*this, languages, files, status);
}

TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) && {
  return valueViewModel(std::move(*this), languages, files, status);
}

}  // namespace tavrine

std::size_t std::hash<tavrine::TranslationValueDbModel>::operator()(const tavrine::TranslationValueDbModel& v) const {
  using tavrine::hashCombine;
  std::size_t h = 0;
  hashCombine(h, v.isBase);
  hashCombine(h, v.localeId);
  hashCombine(h, v.pluralForm);
  hashCombine(h, v.phrase);
  hashCombine(h, v.providedBy);
  hashCombine(h, v.issues);
  hashCombine(h, v.statusId);
  hashCombine(h, v.associatedConfirmationCode);
  hashCombine(h, v.associatedTaskId);
  hashCombine(h, v.localizableContent);
  hashCombine(h, v.creationDate);
  hashCombine(h, v.modifiedDate);
  hashCombine(h, v.createdBy);
  hashCombine(h, v.modifiedBy);
  hashCombine(h, v.isDeleted);
  return h;
}
