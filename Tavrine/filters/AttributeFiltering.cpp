/*
 * Serves the filter panels for keys, base values and translations, whose subjects each carry a
 * filtering method, often with a selection or search text. It describes subjects as localized
 * phrases, copies them into a `FilterViewModel` as optional criteria, rebuilds them from it and
 * hashes them. For the three attribute panels, writing, restoring and hashing walk the table in
 * FilterCriteria.def through `eachCriterionOf`, and overloads chosen by type do the conversion.
 * The phrases, and the hashes of the creation and modification filters, list their subjects by
 * hand, so a new criterion has to be added there separately.
 */
#include "Tavrine/filters/AttributeFiltering.h"

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

#include <type_traits>

namespace tavrine {
namespace {

using FM = FilteringMethod;
using Phrases = std::vector<std::string>;
namespace words = filter_words;

// Needs both halves: a query without a method, or a method with an empty query, adds nothing.
void searchPhrase(Phrases& out, const StringFilteringSubject& subject) {
  if (subject.filteringMethod != FM::none && !subject.searchQuery.empty()) {
    out.push_back(words::phrase(subject.searchQuery, subject.filteringMethod));
  }
}

// A flag has no value to check, so the method alone decides, and `filterDescriber()` supplies the
// text.
template <class Subject>
void flagPhrase(Phrases& out, const Subject& subject) {
  if (subject.filteringMethod != FM::none) out.push_back(words::phrase(subject.filterDescriber(), subject.filteringMethod));
}

void membersPhrase(Phrases& out, const MemberFilteringSubject& subject) {
  if (subject.selectedMembers.empty()) return;
  // Only these two methods have a sentence here; with another one `key` is null and no phrase is
  // added, even though members are selected.
  const char* key = subject.filteringMethod == FM::equals         ? "modified_by_members"
                    : subject.filteringMethod == FM::doesNotEqual ? "not_modified_by_members"
                                                                  : nullptr;
  if (key) out.push_back(platform::strings::localizedFormat(key, {words::memberListSummary(2, subject.selectedMembers)}));
}

// Follows the same rule as `membersPhrase`, with status texts.
void statusPhrase(Phrases& out, const StatusFilteringSubject& subject) {
  if (subject.selectedStatus.empty()) return;
  const char* key = subject.filteringMethod == FM::equals         ? "translation_status_equals_to"
                    : subject.filteringMethod == FM::doesNotEqual ? "translation_status_not_equal_to"
                                                                  : nullptr;
  if (key) out.push_back(platform::strings::localizedFormat(key, {words::statusListSummary(2, subject.selectedStatus)}));
}

void datePhrase(Phrases& out, const DateFilteringSubject& subject) {
  if (subject.filteringMethod != FM::none && subject.selectedDate) {
    out.push_back(words::phrase(words::dayText(*subject.selectedDate), subject.filteringMethod));
  }
}

MemberFilteringSubject membersOf(const std::optional<IdBasedFilter>& criterion,
                                 const std::vector<MemberLiteViewModel>& members) {
  if (!criterion) return {{}, FM::none};
  // Members are matched by `userId`. The method is kept even when nobody matches; `membersPhrase`
  // then stays silent because the selection is empty.
  return {criterion->pick(members, [](const MemberLiteViewModel& m) { return m.userId; }), criterion->method};
}

StatusFilteringSubject statusesOf(const std::optional<IdBasedFilter>& criterion,
                                  const std::vector<StatusViewModel>& statuses) {
  if (!criterion) return {{}, FM::none};
  return {criterion->pick(statuses), criterion->method};
}

template <class... Subjects>
std::size_t hashAll(const Subjects&... subjects) {
  // The fold over the comma operator runs left to right, so subjects are mixed in argument order.
  std::size_t seed = 0;
  (hashMix(seed, subjects.hash()), ...);
  return seed;
}

// The rows of the criteria table that no attribute panel collects.
struct NoAttributePanel {};

// Calls `visit(filter.field, panel.subject)` for each criterion the table
// (FilterCriteria.def) gives `Panel`, in the table's order; either side may be const.
template <class Panel, class Filter, class Visit>
void eachCriterionOf(Panel& panel, Filter& filter, Visit&& visit) {
  using Bare = std::remove_const_t<Panel>;
// `if constexpr` discards the rows of other panels at compile time; a plain `if` would not
// compile, because `panel.subject` need not exist in this panel. `Bare` matters because
// `writeCriteria` passes a const panel: with the const left on, no row would match and nothing
// would be written.
#define X(shape, field, owner, subject) \
  if constexpr (std::is_same_v<Bare, owner>) visit(filter.field, panel.subject);
#include "Tavrine/filters/FilterCriteria.def"
#undef X
}

// A subject to its stored criterion, by the criterion's shape.
template <class Subject>
std::optional<QueryBasedFilter> criterionOf(const std::optional<QueryBasedFilter>&, const Subject& subject) {
  // The unnamed parameter is not read; its type selects the overload, which a return type cannot
  // do. A field of type optional<DateBasedFilter> thus leads to `dateCriterion`.
  return queryCriterion(subject);
}
template <class Subject>
std::optional<MethodBasedFilter> criterionOf(const std::optional<MethodBasedFilter>&, const Subject& subject) {
  return methodCriterion(subject);
}
template <class Subject>
std::optional<IdBasedFilter> criterionOf(const std::optional<IdBasedFilter>&, const Subject& subject) {
  return idCriterion(subject);
}
template <class Subject>
std::optional<DateBasedFilter> criterionOf(const std::optional<DateBasedFilter>&, const Subject& subject) {
  return dateCriterion(subject);
}

// What a stored criterion is restored against: the project's members and
// statuses of the moment, and the known languages.
struct RestoreContext {
  // Borrowed pointers that need to last only for one `restored` call. One may be null only if no
  // subject of that panel reads it: key attributes pass neither statuses nor languages, so giving
  // that panel a status criterion means passing the list too.
  const std::vector<MemberLiteViewModel>* members = nullptr;
  const std::vector<StatusViewModel>* statuses = nullptr;
  const LanguageProvider* languages = nullptr;
};

void restore(StringFilteringSubject& subject, const std::optional<QueryBasedFilter>& criterion, const RestoreContext&) {
  subject = stringSubject(criterion);
}
template <class Label>
void restore(FlagFilteringSubject<Label>& subject, const std::optional<MethodBasedFilter>& criterion,
             const RestoreContext&) {
  // The subject type is spelled out because the criterion does not tell which label is meant.
  subject = flagSubject<FlagFilteringSubject<Label>>(criterion);
}
void restore(DateFilteringSubject& subject, const std::optional<DateBasedFilter>& criterion, const RestoreContext&) {
  subject = dateSubject(criterion);
}
void restore(MemberFilteringSubject& subject, const std::optional<IdBasedFilter>& criterion,
             const RestoreContext& context) {
  subject = membersOf(criterion, *context.members);
}
void restore(StatusFilteringSubject& subject, const std::optional<IdBasedFilter>& criterion,
             const RestoreContext& context) {
  subject = statusesOf(criterion, *context.statuses);
}
// Issues by their stored identity; one the program does not know is left out.
void restore(IssueFilteringSubject& subject, const std::optional<IdBasedFilter>& criterion, const RestoreContext&) {
  // Resets first, so no earlier selection survives when there is no criterion.
  subject = {};
  if (!criterion) return;
  subject.filteringMethod = criterion->method;
  // The outer loop runs over the stored ids, so the selection keeps their order. For ids a, x, b
  // with x unknown, the issues of a and b remain, in that order.
  for (const auto& id : criterion->ids) {
    for (TranslationIssue issue : allCases<TranslationIssue>()) {
      if (identity(issue) == id) {
        subject.selectedIssues.push_back(issue);
        break;
      }
    }
  }
}
// Languages by their stored locale id; an unknown one is left out.
void restore(LanguageFilteringSubject& subject, const std::optional<IdBasedFilter>& criterion,
             const RestoreContext& context) {
  subject = {};
  if (!criterion) return;
  subject.filteringMethod = criterion->method;
  for (const auto& id : criterion->ids) {
    // The provider reports a failed lookup as an unknown language, so the result is tested before
    // it is added.
    KnownLanguage language = context.languages->languageForStoredLocaleId(id);
    if (!language.isUnknown()) subject.selectedLanguages.push_back(std::move(language));
  }
}

template <class Panel>
void writeCriteria(const Panel& panel, FilterViewModel& filter) {
  // The field serves twice, as type tag for `criterionOf` and as target. Its old criterion is
  // overwritten, while fields the table gives to other panels stay untouched, so several panels
  // can write into one filter in turn.
  eachCriterionOf(panel, filter, [](auto& field, const auto& subject) { field = criterionOf(field, subject); });
}

template <class Panel>
Panel restoredCriteria(const FilterViewModel& filter, const RestoreContext& context) {
  Panel panel;
  eachCriterionOf(panel, filter, [&context](const auto& field, auto& subject) { restore(subject, field, context); });
  return panel;
}

template <class Panel>
std::size_t hashCriteria(const Panel& panel) {
  std::size_t seed = 0;
  // The walk needs a filter to take fields from, though this visitor ignores them, so an empty one
  // is enough.
  const FilterViewModel none;
  eachCriterionOf(panel, none, [&seed](const auto&, const auto& subject) { hashMix(seed, subject.hash()); });
  return seed;
}

}  // namespace

std::vector<std::string> KeyAttributesFiltering::summaryPhrases() const {
  Phrases out;
  // The order of these calls is the order of the phrases, independent of the table's rows.
  searchPhrase(out, keySearchCriteria);
  flagPhrase(out, descriptionCriteria);
  searchPhrase(out, descriptionSearchCriteria);
  flagPhrase(out, isPlural);
  flagPhrase(out, hasScreenshots);
  flagPhrase(out, hasCharacterLimit);
  membersPhrase(out, modifiedByCriteria);
  datePhrase(out, modifiedDateCriteria);
  searchPhrase(out, customAttributesCriteria);
  return out;
}

void KeyAttributesFiltering::writeInto(FilterViewModel& filter) const { writeCriteria(*this, filter); }

KeyAttributesFiltering KeyAttributesFiltering::restored(const FilterViewModel& filter,
                                                        const std::vector<MemberLiteViewModel>& members) {
  return restoredCriteria<KeyAttributesFiltering>(filter, {&members, nullptr, nullptr});
}

std::size_t KeyAttributesFiltering::hash() const { return hashCriteria(*this); }

std::size_t KeyCreationFiltering::hash() const { return hashAll(keyCreatedDateCriteria, keyCreatedByCriteria); }
std::size_t KeyModifiedFiltering::hash() const { return hashAll(keyModifiedDateCriteria, keyModifiedByCriteria); }

std::vector<std::string> BaseValueAttributesFiltering::summaryPhrases() const {
  Phrases out;
  searchPhrase(out, valueSearchCriteria);
  statusPhrase(out, statusCriteria);
  flagPhrase(out, isBlankCriteria);
  flagPhrase(out, hasPlaceholdersCriteria);
  membersPhrase(out, modifiedByCriteria);
  datePhrase(out, modifiedDateCriteria);
  return out;
}

void BaseValueAttributesFiltering::writeInto(FilterViewModel& filter) const { writeCriteria(*this, filter); }

BaseValueAttributesFiltering BaseValueAttributesFiltering::restored(const FilterViewModel& filter,
                                                                    const std::vector<StatusViewModel>& statuses,
                                                                    const std::vector<MemberLiteViewModel>& members) {
  // The context is filled by position with members first, while this function's parameters put
  // statuses first.
  return restoredCriteria<BaseValueAttributesFiltering>(filter, {&members, &statuses, nullptr});
}

std::size_t BaseValueAttributesFiltering::hash() const { return hashCriteria(*this); }

std::vector<std::string> TranslationAttributesFiltering::summaryPhrases() const {
  Phrases out;
  const auto& languages = languageFilteringCriteria;
  // A language selection under another method gets no phrase, but `writeInto` still passes the
  // subject on for conversion.
  if (!languages.selectedLanguages.empty() &&
      (languages.filteringMethod == FM::equals || languages.filteringMethod == FM::doesNotEqual)) {
    out.push_back(words::phrase(words::languageListSummary(2, languages.selectedLanguages), languages.filteringMethod));
  }
  searchPhrase(out, valueSearchCriteria);
  statusPhrase(out, statusCriteria);
  flagPhrase(out, isBlankCriteria);
  flagPhrase(out, hasPlaceholdersCriteria);
  flagPhrase(out, autoTranslationCriteria);
  const auto& issues = issueFilteringCriteria;
  if (!issues.selectedIssues.empty()) {
    // Issues use doesHave and doesNotHave, where languages, statuses and members use equals and
    // doesNotEqual; another method yields no phrase.
    const char* key = issues.filteringMethod == FM::doesHave      ? "issue_is"
                      : issues.filteringMethod == FM::doesNotHave ? "issue_is_not"
                                                                  : nullptr;
    if (key) {
      // Lowercasing comes after formatting, so it also covers the issue names placed in the
      // sentence.
      out.push_back(words::lowercasedForUser(
          platform::strings::localizedFormat(key, {words::issueListSummary(2, issues.selectedIssues)})));
    }
  }
  membersPhrase(out, modifiedByCriteria);
  datePhrase(out, modifiedDateCriteria);
  return out;
}

void TranslationAttributesFiltering::writeInto(FilterViewModel& filter) const { writeCriteria(*this, filter); }

TranslationAttributesFiltering TranslationAttributesFiltering::restored(const FilterViewModel& filter,
                                                                        const std::vector<StatusViewModel>& statuses,
                                                                        const std::vector<MemberLiteViewModel>& members,
                                                                        const LanguageProvider& languageProvider) {
  return restoredCriteria<TranslationAttributesFiltering>(filter, {&members, &statuses, &languageProvider});
}

std::size_t TranslationAttributesFiltering::hash() const { return hashCriteria(*this); }

std::size_t TranslationCreationFiltering::hash() const {
  // The language criterion is mixed in too, so filters that differ only in language can hash
  // differently.
  return hashAll(translationCreatedDateCriteria, translationCreatedByCriteria, languageFilteringCriteria);
}
std::size_t TranslationModifiedFiltering::hash() const {
  return hashAll(translationModifiedDateCriteria, translationModifiedByCriteria, languageFilteringCriteria);
}

}  // namespace tavrine
