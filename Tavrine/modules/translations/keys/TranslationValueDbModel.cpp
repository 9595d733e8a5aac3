/*
 * Converts one translation value between its stored dictionary, its record and its view model, and
 * hashes the record. Reading starts from defaults and overwrites them with entries of the expected
 * type, so a missing or mistyped entry keeps the default and is no error. Plural form, provider
 * and issues stay raw in the record; the step to the view model turns them into enums. Both
 * reading and that step have a copying and a moving form that share one template.
 */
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

// Derived from two fields and not written by toDictionary, so the id follows a change to either of
// them.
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
  // An unset optional leaves no key at all, not a null entry.
  if (statusId) map.emplace("statusId", *statusId);
  if (associatedConfirmationCode) map.emplace("associatedConfirmationCode", *associatedConfirmationCode);
  if (associatedTaskId) map.emplace("associatedTaskId", *associatedTaskId);
  if (localizableContent) {
    map.emplace("localizableContent", localizableContent->toDictionary());
    // The content stands in for the phrase, so a record written with content reads back with its
    // phrase at the default.
    map.erase("phrase");
  }
  return map;
}

// Unlike toDictionary this keeps the phrase even when localizableContent is set. Issues, status,
// confirmation code, task and content are left out, so they do not survive a round trip through
// this form.
docdb::Map TranslationValueDbModel::toImportDictionary() const {
  return {
      {"isBase", isBase},           {"localeId", localeId},         {"pluralForm", pluralForm},
      {"phrase", phrase},           {"providedBy", providedBy},     {"creationDate", creationDate},
      {"modifiedDate", modifiedDate}, {"createdBy", createdBy},     {"modifiedBy", modifiedBy},
      {"isDeleted", isDeleted},
  };
}

namespace {

// One pass over the entries instead of a look-up per field (a project load
// reads hundreds of thousands of values). From an owned map the texts are
// moved out: `Owned` says the map is the caller's to take apart.
template <bool Owned>
TranslationValueDbModel valueRecordOf(std::conditional_t<Owned, docdb::Map&, const docdb::Map&> map) {
  using namespace std::string_view_literals;
  // Takes only mapped texts, not keys, so the map keeps its structure while the loop walks it. The
  // loop sees const entries, but under Owned the map itself is not const, which is what makes
  // moving through the const_cast defined.
  auto take = [](const std::string& text) -> std::string {
    if constexpr (Owned) {
      return std::move(const_cast<std::string&>(text));  // the map is the caller's own
    } else {
      return text;
    }
  };
  TranslationValueDbModel v;
  // These stand for entries that are absent or of another type, and have to be set before the
  // loop, which overwrites them.
  v.localeId = "en";
  v.createdBy = v.modifiedBy = std::string(fallbackUserId);
  v.creationDate = v.modifiedDate = referenceDate();
  for (const auto& [name, value] : map) {
    const std::string_view key = name;
    // Null for anything but a string, so a number stored under "localeId" leaves "en" in place.
    const std::string* text = value.ifString();
    if (key == "isBase"sv) {
      if (const auto* b = value.ifBoolean()) v.isBase = *b;
    } else if (key == "localeId"sv) {
      if (text) v.localeId = take(*text);
    } else if (key == "pluralForm"sv) {
      if (text) v.pluralForm = take(*text);
    } else if (key == "phrase"sv) {
      if (text) v.phrase = take(*text);
    } else if (key == "providedBy"sv) {
      if (const auto* i = value.ifInteger()) v.providedBy = *i;
    } else if (key == "issues"sv) {
      // An array with any element that is no integer reads as no issues.
      if (const auto* elements = value.ifArray()) {
        // Collected apart so that a bad element cannot leave a partial list: [1, 2, "x"] stops at
        // "x", and 1 and 2 are dropped with the local vector.
        std::vector<std::int64_t> numbers;
        bool allIntegers = true;
        for (const auto& element : *elements) {
          if (const auto* i = element.ifInteger()) {
            numbers.push_back(*i);
          } else {
            allIntegers = false;
            break;
          }
        }
        if (allIntegers) v.issues = std::move(numbers);
      }
    } else if (key == "statusId"sv) {
      if (text) v.statusId = take(*text);
    } else if (key == "associatedConfirmationCode"sv) {
      if (text) v.associatedConfirmationCode = take(*text);
    } else if (key == "associatedTaskId"sv) {
      if (text) v.associatedTaskId = take(*text);
    } else if (key == "localizableContent"sv) {
      if (const auto* content = value.ifMap()) v.localizableContent = LocalizableContentDbModel::initFromDictionary(*content);
    } else if (key == "creationDate"sv) {
      if (const auto* t = value.ifTimestamp()) v.creationDate = *t;
    } else if (key == "modifiedDate"sv) {
      if (const auto* t = value.ifTimestamp()) v.modifiedDate = *t;
    } else if (key == "createdBy"sv) {
      if (text) v.createdBy = take(*text);
    } else if (key == "modifiedBy"sv) {
      if (text) v.modifiedBy = take(*text);
    } else if (key == "isDeleted"sv) {
      if (const auto* b = value.ifBoolean()) v.isDeleted = *b;
    }
  }
  return v;
}

}  // namespace

TranslationValueDbModel TranslationValueDbModel::initFromDictionary(const docdb::Map& map) { return valueRecordOf<false>(map); }

// The named parameter is an lvalue, so it binds to the template's non-const reference. Afterwards
// the map still has its keys, but the texts taken from it are moved-from and their contents must
// not be relied on.
TranslationValueDbModel TranslationValueDbModel::initFromDictionary(docdb::Map&& map) { return valueRecordOf<true>(map); }

namespace {

// A record (copied from, or moved from when it is an rvalue) to its view
// model. Every field is given at once: the default language of a value
// would read the localized texts of the unknown language for nothing.
template <class Record>
TranslationValueViewModel valueViewModel(Record&& r, const LanguageProvider& languages, const FileCacher* files,
                                         const std::optional<StatusViewModel>& status) {
  std::vector<TranslationIssue> issues;
  for (auto number : r.issues) {
    // A number that matches no TranslationIssue is left out, so the view model can hold fewer
    // issues than the record.
    if (auto issue = fromRaw<TranslationIssue>(number)) issues.push_back(*issue);
  }
  std::optional<LocalizableContentViewModel> content;
  if (r.localizableContent) {
    LocalizableContentViewModel c;
    c.relativePath = r.localizableContent->relativePath;
    c.fileName = r.localizableContent->fileName;
    // Without a FileCacher, with a blank path or when no local url comes back, the content is
    // still passed on, only with localUrl not set.
    if (files && !isBlank(c.relativePath)) {
      if (auto local = files->constructLocalUrl(c.relativePath)) c.localUrl = local->string();
    }
    c.uti = fromRaw<SupportedFileUti>(r.localizableContent->uti).value_or(SupportedFileUti::text);
    content = std::move(c);
  }
  // Looked up before the return because initializers run in order and .localeId comes first: for
  // an rvalue record, a look-up inside the braces would read a moved-from string.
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

// Copies the texts and leaves the record whole. The caller supplies the status, as statusId is not
// resolved here.
TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) const& {
  return valueViewModel(*this, languages, files, status);
}

// Chosen for rvalue records. *this is an lvalue even here, so without the std::move the template
// would copy. The record's forwarded texts are moved-from afterwards.
TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) && {
  return valueViewModel(std::move(*this), languages, files, status);
}

}  // namespace tavrine

// Equal records must hash alike, so a field may be hashed here only if equality compares it too.
// The using-declaration is needed because argument-dependent look-up finds nothing in tavrine for
// plain types such as bool.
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
