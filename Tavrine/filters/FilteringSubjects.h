#pragma once
// A criterion while the filter editor holds it: the operator and the value it
// applies to. Plain values; a subject whose method is `none` is unset. Each
// turns into its stored criterion shape (or into none) on saving.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/filters/DateBasedFilter.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/filters/IdBasedFilter.h"
#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/filters/MethodBasedFilter.h"
#include "Tavrine/filters/QueryBasedFilter.h"
#include "Tavrine/key/metadata/StatusViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/TranslationIssue.h"

namespace tavrine {

// An `Identifiable` as a selection subject hands it on.
struct IdentifiableItem {
  std::string id;
  friend bool operator==(const IdentifiableItem&, const IdentifiableItem&) = default;
};

struct StatusFilteringSubject {
  std::vector<StatusViewModel> selectedStatus;
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string filterDescriber() const;
  std::vector<IdentifiableItem> selectedItems() const;
  std::size_t hash() const;
  friend bool operator==(const StatusFilteringSubject&, const StatusFilteringSubject&) = default;
};

struct IssueFilteringSubject {
  std::vector<TranslationIssue> selectedIssues;
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string filterDescriber() const;
  std::vector<IdentifiableItem> selectedItems() const;
  std::size_t hash() const;
  friend bool operator==(const IssueFilteringSubject&, const IssueFilteringSubject&) = default;
};

struct LanguageFilteringSubject {
  std::vector<KnownLanguage> selectedLanguages;
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string filterDescriber() const;
  std::vector<IdentifiableItem> selectedItems() const;
  std::size_t hash() const;
  friend bool operator==(const LanguageFilteringSubject&, const LanguageFilteringSubject&) = default;
};

struct MemberFilteringSubject {
  std::vector<MemberLiteViewModel> selectedMembers;
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string filterDescriber() const;
  // The members' user ids.
  std::vector<IdentifiableItem> selectedItems() const;
  std::size_t hash() const;
  friend bool operator==(const MemberFilteringSubject&, const MemberFilteringSubject&) = default;
};

struct DateFilteringSubject {
  std::optional<platform::docdb::Timestamp> selectedDate;
  FilteringMethod filteringMethod = FilteringMethod::none;
  // The day in the user's locale and zone; "" without a date.
  std::string filterDescriber() const;
  std::size_t hash() const;
  friend bool operator==(const DateFilteringSubject&, const DateFilteringSubject&) = default;
};

struct StringFilteringSubject {
  std::string searchQuery;
  FilteringMethod filteringMethod = FilteringMethod::none;
  // The query in lower case, by rules of no locale.
  std::string filterDescriber() const;
  std::size_t hash() const;
  // Canonically equivalent queries are equal.
  friend bool operator==(const StringFilteringSubject& a, const StringFilteringSubject& b);
};

namespace subject_labels {
struct Screenshot { static constexpr std::string_view key = "title_screenshot"; };
struct CharLimit { static constexpr std::string_view key = "title_character_limit"; };
struct AutoTranslate { static constexpr std::string_view key = "machine_translated"; };
struct Blank { static constexpr std::string_view key = "title_blank"; };
struct Placeholder { static constexpr std::string_view key = "title_placeholder"; };
struct Plural { static constexpr std::string_view key = "title_plural"; };
struct Description { static constexpr std::string_view key = "title_description"; };
}  // namespace subject_labels

// The subjects that are an operator alone; `Label` names the localized label.
template <class Label>
struct FlagFilteringSubject {
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string filterDescriber() const { return filter_words::loweredLabel(Label::key); }
  std::size_t hash() const { return std::hash<int>{}(static_cast<int>(filteringMethod)); }
  friend bool operator==(const FlagFilteringSubject&, const FlagFilteringSubject&) = default;
};


using ScreenshotFilteringSubject = FlagFilteringSubject<subject_labels::Screenshot>;
using CharLimitFilteringSubject = FlagFilteringSubject<subject_labels::CharLimit>;
using AutoTranslateFilteringSubject = FlagFilteringSubject<subject_labels::AutoTranslate>;
using BlankFilteringSubject = FlagFilteringSubject<subject_labels::Blank>;
using PlaceholderFilteringSubject = FlagFilteringSubject<subject_labels::Placeholder>;
using PluralFilteringSubject = FlagFilteringSubject<subject_labels::Plural>;
using DescriptionFilteringSubject = FlagFilteringSubject<subject_labels::Description>;

// Describes an operator row; its words are given by whoever makes it.
struct PlainFilteringSubject {
  FilteringMethod filteringMethod = FilteringMethod::none;
  std::string describer;
  std::string filterDescriber() const { return describer; }
};

// Subjects to stored criteria: none for an unset subject, an empty text or
// selection, or a date subject without a date. A selection keeps its method,
// `none` included.
template <class Subject>
std::optional<MethodBasedFilter> methodCriterion(const Subject& subject) {
  if (subject.filteringMethod == FilteringMethod::none) return std::nullopt;
  return MethodBasedFilter{subject.filteringMethod};
}
std::optional<QueryBasedFilter> queryCriterion(const StringFilteringSubject& subject);
template <class Subject>
std::optional<IdBasedFilter> idCriterion(const std::optional<Subject>& subject) {
  if (!subject) return std::nullopt;
  auto items = subject->selectedItems();
  if (items.empty()) return std::nullopt;
  IdBasedFilter criterion{subject->filteringMethod, {}};
  for (auto& item : items) criterion.ids.insert(std::move(item.id));
  return criterion;
}
template <class Subject>
std::optional<IdBasedFilter> idCriterion(const Subject& subject) {
  return idCriterion(std::optional<Subject>(subject));
}
std::optional<DateBasedFilter> dateCriterion(const std::optional<DateFilteringSubject>& subject);

// Stored criteria back to subjects: an absent criterion is `none` and empty.
template <class Subject>
Subject flagSubject(const std::optional<MethodBasedFilter>& criterion) {
  return Subject{criterion ? criterion->method : FilteringMethod::none};
}
StringFilteringSubject stringSubject(const std::optional<QueryBasedFilter>& criterion);
DateFilteringSubject dateSubject(const std::optional<DateBasedFilter>& criterion);

}  // namespace tavrine
