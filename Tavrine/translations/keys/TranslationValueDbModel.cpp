/*
 * Converts translation values between stored documents, records and view models. A single reader,
 * valueRecordOf, fills a record from a borrowed map, from a map it may take apart, or straight
 * from document bytes; the entry classes hide the difference. valueViewModel then turns a record
 * into a view model, resolving language, file location and coded numbers. Loads go through
 * StoredValue, whose texts point into the document's bytes, so those bytes must stay in place
 * until the conversion has ended. Packing tries two shorter routes into the builder first and
 * makes a full view model only when neither applies.
 */
#include "Tavrine/translations/keys/TranslationValueDbModel.h"

#include <cstdint>
#include <cstring>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/translations/keys/PackedTranslationValues.h"
#include "Tavrine/translations/keys/StoredFieldNames.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/docdb/FieldCursor.h"

namespace tavrine {

namespace docdb = platform::docdb;

std::string TranslationValueDbModel::id() const { return translationValueId(localeId, pluralForm, variant); }

// Optional fields are left out when unset instead of being written as null, and valueRecordOf
// leaves a field unset when its name is missing, so the two agree.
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
  // Localizable content takes the place of the phrase: the entry already placed in the map is
  // erased, so the two aren't stored together in this form.
  if (localizableContent) {
    map.emplace("localizableContent", localizableContent->toDictionary());
    map.erase("phrase");
  }
  if (!variant.empty()) map.emplace("variant", variant);
  return map;
}

// Writes a narrower set than toDictionary: issues, status, confirmation code, task and localizable
// content are left out, and the phrase is written even when the record has localizable content.
docdb::Map TranslationValueDbModel::toImportDictionary() const {
  docdb::Map map{
      {"isBase", isBase},           {"localeId", localeId},         {"pluralForm", pluralForm},
      {"phrase", phrase},           {"providedBy", providedBy},     {"creationDate", creationDate},
      {"modifiedDate", modifiedDate}, {"createdBy", createdBy},     {"modifiedBy", modifiedBy},
      {"isDeleted", isDeleted},
  };
  if (!variant.empty()) map.emplace("variant", variant);
  return map;
}

namespace {

// The entries of a decoded map, the texts moved out of it when `Owned` (the
// map is the caller's to take apart).
template <bool Owned>
class MapEntries {
 public:
  using Map = std::conditional_t<Owned, docdb::Map, const docdb::Map>;
  explicit MapEntries(Map& map) : it_(map.begin()), end_(map.end()) {}
  bool next() {
    // The first call stays on the first entry, so that a `while (next())` loop doesn't skip it;
    // after the end, further calls keep returning false.
    if (started_ && it_ != end_) ++it_;
    started_ = true;
    return it_ != end_;
  }
  std::string_view name() const { return it_->first; }
  // On false, `into` keeps what it held, which is how the defaults set in valueRecordOf outlast an
  // entry of another type.
  bool takeText(std::string& into) const {
    const std::string* text = it_->second.ifString();
    if (!text) return false;
    if constexpr (Owned) {
      // With Owned the map isn't const, so casting away the const of the returned pointer allows
      // the move. The entry stays in the map, but its text is unspecified afterwards.
      into = std::move(const_cast<std::string&>(*text));
    } else {
      into = *text;
    }
    return true;
  }
  std::optional<bool> boolean() const { return optional(it_->second.ifBoolean()); }
  std::optional<std::int64_t> integer() const { return optional(it_->second.ifInteger()); }
  std::optional<docdb::Timestamp> timestamp() const { return optional(it_->second.ifTimestamp()); }
  const docdb::Value& value() const { return it_->second; }

 private:
  template <class T>
  static std::optional<T> optional(const T* p) {
    return p ? std::optional<T>(*p) : std::nullopt;
  }
  decltype(std::declval<Map&>().begin()) it_, end_;
  bool started_ = false;
};

// The entries of a stored value, read from the document's bytes.
class StoredEntries {
 public:
  explicit StoredEntries(docdb::FieldCursor cursor) : cursor_(cursor) {}
  bool next() { return cursor_.next(); }
  std::string_view name() const { return cursor_.name(); }
  bool takeText(std::string& into) const {
    auto text = cursor_.text();
    if (!text) return false;
    into.assign(*text);
    return true;
  }
  // Copies nothing: the view is valid only as long as the bytes under the cursor.
  bool takeText(std::string_view& into) const {
    auto text = cursor_.text();
    if (!text) return false;
    into = *text;
    return true;
  }
  std::optional<bool> boolean() const { return cursor_.boolean(); }
  std::optional<std::int64_t> integer() const { return cursor_.integer(); }
  std::optional<docdb::Timestamp> timestamp() const { return cursor_.timestamp(); }
  docdb::Value value() const { return cursor_.value(); }

 private:
  docdb::FieldCursor cursor_;
};

// A stored value's fields with its texts left in the document's bytes: what
// a load reads on its way to the view model, so that no text is copied twice.
struct StoredValue {
  bool isBase = false;
  std::string_view localeId;
  std::string_view pluralForm;
  std::string_view phrase;
  std::int64_t providedBy = 0;
  std::vector<std::int64_t> issues;
  std::optional<std::string_view> statusId;
  std::optional<std::string_view> associatedConfirmationCode;
  std::optional<std::string_view> associatedTaskId;
  std::optional<LocalizableContentDbModel> localizableContent;
  docdb::Timestamp creationDate;
  docdb::Timestamp modifiedDate;
  std::string_view createdBy;
  std::string_view modifiedBy;
  std::string_view variant;
  bool isDeleted = false;
};

// One pass over the entries instead of a look-up per field (a project load
// reads hundreds of thousands of values). The first entry of a name stands,
// as in a decoded map.
template <class Record, class Entries>
Record valueRecordOf(Entries entries) {
  // Defaults come first and hold for each field that is missing or has another type. The literal
  // "en" has static storage, so a StoredValue may point to it as well.
  Record v;
  v.localeId = "en";
  v.createdBy = fallbackUserId;
  v.modifiedBy = fallbackUserId;
  static const docdb::Timestamp reference = referenceDate();
  v.creationDate = v.modifiedDate = reference;
  unsigned seen = 0;
  // Works for std::string and std::string_view targets alike: value_type picks the matching
  // takeText overload. The optional is set only on success, so an entry that isn't text leaves it
  // empty.
  auto optionalText = [&](auto& into) {
    typename std::remove_reference_t<decltype(into)>::value_type text;
    if (entries.takeText(text)) into = std::move(text);
  };
  while (entries.next()) {
    const int field = storedValueFieldOf(entries.name());
    // Each field owns one bit of `seen`: field 5 sets 1u << 5, which is 32, and a second entry of
    // that name is then skipped. A negative field number must be caught before the shift, which
    // would be undefined for it. Since the bit is set before the type is checked, a first entry of
    // another type still blocks later ones and the default stays.
    if (field < 0 || (seen & (1u << field))) continue;
    seen |= 1u << field;
    switch (field) {
      case 0:
        if (auto b = entries.boolean()) v.isBase = *b;
        break;
      case 1: entries.takeText(v.localeId); break;
      case 2: entries.takeText(v.pluralForm); break;
      case 3: entries.takeText(v.phrase); break;
      case 4:
        if (auto i = entries.integer()) v.providedBy = *i;
        break;
      case 5: {
        // An array with any element that is no integer reads as no issues.
        const auto& value = entries.value();
        if (const auto* elements = value.ifArray()) {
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
          // Stored only when complete: for [1, "x", 2] the loop keeps 1, stops at the text, and
          // v.issues stays empty.
          if (allIntegers) v.issues = std::move(numbers);
        }
        break;
      }
      case 6: optionalText(v.statusId); break;
      case 7: optionalText(v.associatedConfirmationCode); break;
      case 8: optionalText(v.associatedTaskId); break;
      case 9: {
        // The reference binds either to the map's own value or to a temporary from the cursor,
        // whose life it extends, so `content` stays valid through the conversion.
        const auto& value = entries.value();
        if (const auto* content = value.ifMap()) v.localizableContent = LocalizableContentDbModel::initFromDictionary(*content);
        break;
      }
      case 10:
        if (auto t = entries.timestamp()) v.creationDate = *t;
        break;
      case 11:
        if (auto t = entries.timestamp()) v.modifiedDate = *t;
        break;
      case 12: entries.takeText(v.createdBy); break;
      case 13: entries.takeText(v.modifiedBy); break;
      case 14:
        if (auto b = entries.boolean()) v.isDeleted = *b;
        break;
      case 15: entries.takeText(v.variant); break;
    }
  }
  return v;
}

}  // namespace

TranslationValueDbModel TranslationValueDbModel::initFromDictionary(const docdb::Map& map) {
  return valueRecordOf<TranslationValueDbModel>(MapEntries<false>(map));
}

// Takes the texts out of the caller's map, which keeps its entries but shouldn't be read for them
// afterwards.
TranslationValueDbModel TranslationValueDbModel::initFromDictionary(docdb::Map&& map) {
  return valueRecordOf<TranslationValueDbModel>(MapEntries<true>(map));
}

TranslationValueDbModel TranslationValueDbModel::initFromStored(docdb::FieldCursor fields) {
  return valueRecordOf<TranslationValueDbModel>(StoredEntries(fields));
}

namespace {

// A record's text as the view model keeps it: moved out of an owned record,
// copied from a borrowed one or from the stored bytes.
std::string textOf(std::string&& text) { return std::move(text); }
std::string textOf(const std::string& text) { return text; }
std::string textOf(std::string_view text) { return std::string(text); }
// An unset optional stays unset rather than becoming an empty text. Forwarding the optional makes
// its content an rvalue when the record is one, which picks the moving textOf for a record that
// owns its strings.
template <class Optional>
SharedOptional<std::string> sharedTextOf(Optional&& text) {
  if (!text) return std::nullopt;
  return SharedOptional<std::string>(textOf(*std::forward<Optional>(text)));
}

// A record (copied from, or moved from when it is an rvalue) to its view
// model. Every field is given at once: the default language of a value
// would read the localized texts of the unknown language for nothing.
template <class Record, class LanguageOf>
TranslationValueViewModel valueViewModel(Record&& r, const LanguageOf& languageOf, const FileCacher* files,
                                         const SharedOptional<StatusViewModel>& status) {
  std::vector<TranslationIssue> issues;
  for (auto number : r.issues) {
    // Numbers without a matching issue are dropped; the others keep their order.
    if (auto issue = fromRaw<TranslationIssue>(number)) issues.push_back(*issue);
  }
  std::optional<LocalizableContentViewModel> content;
  if (r.localizableContent) {
    LocalizableContentViewModel c;
    c.relativePath = r.localizableContent->relativePath;
    c.fileName = r.localizableContent->fileName;
    // The local path is filled in only with a file cacher at hand and a relative path that isn't
    // blank; otherwise localUrl keeps its default.
    if (files && !isBlank(c.relativePath)) {
      if (auto local = files->constructLocalUrl(c.relativePath)) c.localUrl = local->string();
    }
    c.uti = fromRaw<SupportedFileUti>(r.localizableContent->uti).value_or(SupportedFileUti::text);
    content = std::move(c);
  }
  StoredLocale locale = languageOf(std::string_view(r.localeId));
  const auto pluralForm = fromRaw<PluralForm>(r.pluralForm).value_or(PluralForm::other);
  // Mostly one user created and last changed a value: looked up once then.
  InternedText createdBy(r.createdBy);
  InternedText modifiedBy = r.modifiedBy == r.createdBy ? createdBy : InternedText(r.modifiedBy);
  // Each std::forward gives up just the one member named after it, so the remaining fields of r
  // can still be read below. Codes without a matching case fall back instead of failing the
  // conversion: providedBy 2 gives deeplBot, while 7 gives human.
  return TranslationValueViewModel{
      .localeId = std::move(locale.localeId),
      .language = std::move(locale.language),
      .phrase = AttributedText(textOf(std::forward<Record>(r).phrase)),
      .issues = std::move(issues),
      .translationStatus = status,
      .associatedConfirmationCode = sharedTextOf(std::forward<Record>(r).associatedConfirmationCode),
      .associatedTaskId = sharedTextOf(std::forward<Record>(r).associatedTaskId),
      .localizableContent = std::move(content),
      .creationDate = r.creationDate,
      .modifiedDate = r.modifiedDate,
      .createdBy = createdBy,
      .modifiedBy = modifiedBy,
      .variant = r.variant.empty() ? InternedText() : InternedText(std::string_view(r.variant)),
      .pluralForm = pluralForm,
      .providedBy = fromRaw<TranslationProvidedBy>(r.providedBy).value_or(TranslationProvidedBy::human),
      .isBaseValue = r.isBase,
      .isDeleted = r.isDeleted,
  };

}

}  // namespace

namespace {
// The returned function refers to the provider and mustn't outlive it; here it is used up within
// one toViewModel call. The locale id is kept as stored, whatever language the provider answers
// with.
auto languagesOf(const LanguageProvider& languages) {
  return [&languages](std::string_view localeId) {
    return StoredLocale{InternedText(localeId), languages.languageForStoredLocaleId(localeId)};
  };
}
}  // namespace

TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) const& {
  return valueViewModel(*this, languagesOf(languages), files, SharedOptional<StatusViewModel>(status));
}

TranslationValueViewModel TranslationValueDbModel::toViewModel(const LanguageProvider& languages,
                                                               const FileCacher* files,
                                                               const std::optional<StatusViewModel>& status) && {
  // Passing the record as an rvalue lets its phrase, confirmation code and task id be moved out,
  // so it shouldn't be read after this.
  return valueViewModel(std::move(*this), languagesOf(languages), files, SharedOptional<StatusViewModel>(status));
}

TranslationValueViewModel TranslationValueDbModel::viewModelFromStored(
    docdb::FieldCursor fields, const std::function<StoredLocale(std::string_view localeId)>& languageOf,
    const FileCacher* files, const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf) {
  auto stored = valueRecordOf<StoredValue>(StoredEntries(fields));
  // statusOf is asked only when a status id is stored; the view it gets points into the document's
  // bytes, so it must copy the id to keep it.
  const auto status = stored.statusId ? statusOf(*stored.statusId) : SharedOptional<StatusViewModel>();
  return valueViewModel(std::move(stored), languageOf, files, status);
}

void packStoredValue(PackedTranslationValues::Builder& into, std::string_view id, docdb::FieldCursor fields,
                     const std::function<StoredLocale(std::string_view localeId)>& languageOf, const FileCacher* files,
                     const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf) {
  // The shortest route: once addPlainStored returns true the value is done, and no StoredValue is
  // built.
  if (into.takes(id) && into.addPlainStored(id, fields, languageOf, statusOf)) return;
  auto stored = valueRecordOf<StoredValue>(StoredEntries(fields));
  const auto status = stored.statusId ? statusOf(*stored.statusId) : SharedOptional<StatusViewModel>();
  // The parts handed over below carry no confirmation code, task or localizable content, so a
  // value with one of them goes straight to the full view model.
  if (!stored.associatedConfirmationCode && !stored.associatedTaskId && !stored.localizableContent) {
    std::vector<TranslationIssue> issues;
    for (auto number : stored.issues) {
      if (auto issue = fromRaw<TranslationIssue>(number)) issues.push_back(*issue);
    }
    const PackedTranslationValues::StoredParts parts{
        .localeId = stored.localeId,
        .pluralForm = stored.pluralForm,
        .variant = stored.variant,
        .phrase = stored.phrase,
        .createdBy = stored.createdBy,
        .modifiedBy = stored.modifiedBy,
        .creationDate = stored.creationDate,
        .modifiedDate = stored.modifiedDate,
        .issues = &issues,
        .status = &status,
        .providedBy = fromRaw<TranslationProvidedBy>(stored.providedBy).value_or(TranslationProvidedBy::human),
        .isBase = stored.isBase,
        .isDeleted = stored.isDeleted,
    };
    // On false nothing has been moved out of `stored` yet, so the full conversion can still use
    // it.
    if (into.addStored(id, parts, languageOf)) return;
  }
  into.add(InternedText(id), valueViewModel(std::move(stored), languageOf, files, status));
}

}  // namespace tavrine

// Mixes in the same sixteen fields that valueRecordOf fills. Equal records must hash alike, so a
// field that equality ignores must not be added here.
std::size_t std::hash<tavrine::TranslationValueDbModel>::operator()(const tavrine::TranslationValueDbModel& v) const {
  using tavrine::hashCombine;
  std::size_t h = 0;
  hashCombine(h, v.isBase);
  hashCombine(h, v.localeId);
  hashCombine(h, v.pluralForm);
  hashCombine(h, v.variant);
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
