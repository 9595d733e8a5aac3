/*
 * Implements the editor's side of a criterion: its words, the ids of the chosen items, its hash
 * and its conversion to and from the stored shape. The list subjects share itemsOf and hashOf and
 * differ in how an item yields its id. stringSubject and dateSubject load a stored criterion, and
 * queryCriterion and dateCriterion turn the edited subject back into one. List subjects are saved
 * through the header's idCriterion, which reads selectedItems.
 */
#include "Tavrine/filters/FilteringSubjects.h"

#include "Tavrine/filters/FilterText.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {
namespace {

// Keeps the order and any repeats of the selection; repeats fall away later, when idCriterion puts
// the ids into a set.
template <class Items, class Id>
std::vector<IdentifiableItem> itemsOf(const Items& items, Id id) {
  std::vector<IdentifiableItem> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back({id(item)});
  return out;
}

// Covers the list and the method, the two members the defaulted comparisons look at.
template <class List>
std::size_t hashOf(const List& list, FilteringMethod method) {
  std::size_t seed = 0;
  hashCombine(seed, list);
  hashCombine(seed, static_cast<int>(method));
  return seed;
}

}  // namespace

std::string StatusFilteringSubject::filterDescriber() const { return filter_words::loweredLabel("title_status"); }
std::vector<IdentifiableItem> StatusFilteringSubject::selectedItems() const {
  return itemsOf(selectedStatus, [](const StatusViewModel& s) { return s.id; });
}
std::size_t StatusFilteringSubject::hash() const { return hashOf(selectedStatus, filteringMethod); }

std::string IssueFilteringSubject::filterDescriber() const {
  return filter_words::loweredLabel("title_translation_issue");
}
std::vector<IdentifiableItem> IssueFilteringSubject::selectedItems() const {
  return itemsOf(selectedIssues, [](TranslationIssue issue) { return std::string(identity(issue)); });
}
std::size_t IssueFilteringSubject::hash() const { return hashOf(selectedIssues, filteringMethod); }

std::string LanguageFilteringSubject::filterDescriber() const { return filter_words::loweredLabel("title_language"); }
std::vector<IdentifiableItem> LanguageFilteringSubject::selectedItems() const {
  return itemsOf(selectedLanguages, [](const KnownLanguage& l) { return l.id; });
}
std::size_t LanguageFilteringSubject::hash() const { return hashOf(selectedLanguages, filteringMethod); }

std::string MemberFilteringSubject::filterDescriber() const { return filter_words::loweredLabel("title_members"); }
std::vector<IdentifiableItem> MemberFilteringSubject::selectedItems() const {
  return itemsOf(selectedMembers, [](const MemberLiteViewModel& m) { return m.userId; });
}
std::size_t MemberFilteringSubject::hash() const { return hashOf(selectedMembers, filteringMethod); }

std::string DateFilteringSubject::filterDescriber() const {
  // Gives the chosen value itself, where the list subjects give the label of the property they
  // filter.
  return selectedDate ? filter_words::dayText(*selectedDate) : std::string();
}
std::size_t DateFilteringSubject::hash() const {
  std::size_t seed = 0;
  // The flag keeps a missing date apart from a date whose seconds and nanoseconds are 0.
  hashMix(seed, selectedDate ? 1 : 0);
  if (selectedDate) {
    hashCombine(seed, selectedDate->seconds());
    hashCombine(seed, selectedDate->nanoseconds());
  }
  hashCombine(seed, static_cast<int>(filteringMethod));
  return seed;
}

std::string StringFilteringSubject::filterDescriber() const { return filter_words::lowercased(searchQuery); }
std::size_t StringFilteringSubject::hash() const {
  std::size_t seed = 0;
  // Hashes the canonical form because operator== treats equivalent queries as equal. An "é" stored
  // as one code point and one stored as "e" plus an accent must get the same hash, or hashed
  // lookups would miss.
  hashCombine(seed, filter_text::canonical(searchQuery));
  hashCombine(seed, static_cast<int>(filteringMethod));
  return seed;
}
bool operator==(const StringFilteringSubject& a, const StringFilteringSubject& b) {
  // Case still counts: "Abc" and "abc" are different subjects, although filterDescriber gives the
  // same words for both.
  return filter_text::canonicallyEqual(a.searchQuery, b.searchQuery) && a.filteringMethod == b.filteringMethod;
}


std::optional<QueryBasedFilter> queryCriterion(const StringFilteringSubject& subject) {
  return QueryBasedFilter::keepingMeaningful(QueryBasedFilter{subject.filteringMethod, subject.searchQuery});
}

std::optional<DateBasedFilter> dateCriterion(const std::optional<DateFilteringSubject>& subject) {
  // The check for a subject comes first because the other two dereference it. A method chosen
  // without a date yields no criterion.
  if (!subject || subject->filteringMethod == FilteringMethod::none || !subject->selectedDate) return std::nullopt;
  return DateBasedFilter{subject->filteringMethod, subject->selectedDate};
}

StringFilteringSubject stringSubject(const std::optional<QueryBasedFilter>& criterion) {
  if (!criterion) return {};
  // Both shapes are filled by position and in opposite order: subjects take the value first,
  // criteria the method first.
  return {criterion->query, criterion->method};
}

DateFilteringSubject dateSubject(const std::optional<DateBasedFilter>& criterion) {
  if (!criterion) return {};
  return {criterion->date, criterion->method};
}

}  // namespace tavrine
