#pragma once
// The criteria one panel of the filter editor collects, as filtering
// subjects: about the key itself, about its base values and about its
// translations. The key, base-value and translation groups describe
// themselves in summary phrases, write their criteria into a filter and are
// rebuilt from one against the project's current members and statuses.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/filters/FilteringSubjects.h"

namespace tavrine {

struct FilterViewModel;
class LanguageProvider;

struct KeyAttributesFiltering {
  StringFilteringSubject keySearchCriteria;
  DescriptionFilteringSubject descriptionCriteria;
  StringFilteringSubject descriptionSearchCriteria;
  PluralFilteringSubject isPlural;
  ScreenshotFilteringSubject hasScreenshots;
  CharLimitFilteringSubject hasCharacterLimit;
  MemberFilteringSubject modifiedByCriteria;
  DateFilteringSubject modifiedDateCriteria;
  StringFilteringSubject customAttributesCriteria;

  std::vector<std::string> summaryPhrases() const;
  // Sets (or clears) the filter's key, hasDescription, descriptionText,
  // isPlural, hasScreenshot, hasCharLimit, keyModifiedBy, keyModifiedDate and
  // customAttributes.
  void writeInto(FilterViewModel& filter) const;
  // Members are picked by user id among `members`.
  static KeyAttributesFiltering restored(const FilterViewModel& filter, const std::vector<MemberLiteViewModel>& members);

  std::size_t hash() const;
  friend bool operator==(const KeyAttributesFiltering&, const KeyAttributesFiltering&) = default;
};

struct KeyCreationFiltering {
  DateFilteringSubject keyCreatedDateCriteria;
  MemberFilteringSubject keyCreatedByCriteria;
  std::size_t hash() const;
  friend bool operator==(const KeyCreationFiltering&, const KeyCreationFiltering&) = default;
};

struct KeyModifiedFiltering {
  DateFilteringSubject keyModifiedDateCriteria;
  MemberFilteringSubject keyModifiedByCriteria;
  std::size_t hash() const;
  friend bool operator==(const KeyModifiedFiltering&, const KeyModifiedFiltering&) = default;
};

struct BaseValueAttributesFiltering {
  StringFilteringSubject valueSearchCriteria;
  StatusFilteringSubject statusCriteria;
  BlankFilteringSubject isBlankCriteria;
  PlaceholderFilteringSubject hasPlaceholdersCriteria;
  MemberFilteringSubject modifiedByCriteria;
  DateFilteringSubject modifiedDateCriteria;

  std::vector<std::string> summaryPhrases() const;
  // The baseValue... criteria of the filter.
  void writeInto(FilterViewModel& filter) const;
  static BaseValueAttributesFiltering restored(const FilterViewModel& filter,
                                               const std::vector<StatusViewModel>& statuses,
                                               const std::vector<MemberLiteViewModel>& members);

  std::size_t hash() const;
  friend bool operator==(const BaseValueAttributesFiltering&, const BaseValueAttributesFiltering&) = default;
};

struct TranslationAttributesFiltering {
  StringFilteringSubject valueSearchCriteria;
  StatusFilteringSubject statusCriteria;
  BlankFilteringSubject isBlankCriteria;
  PlaceholderFilteringSubject hasPlaceholdersCriteria;
  AutoTranslateFilteringSubject autoTranslationCriteria;
  IssueFilteringSubject issueFilteringCriteria;
  LanguageFilteringSubject languageFilteringCriteria;
  MemberFilteringSubject modifiedByCriteria;
  DateFilteringSubject modifiedDateCriteria;

  // The languages come first.
  std::vector<std::string> summaryPhrases() const;
  // translation, translationStatus, isBlank, hasPlaceholder,
  // hasAutoTranslation, translationIssue, scopedLanguages,
  // translationModifiedBy and translationModifiedDate.
  void writeInto(FilterViewModel& filter) const;
  // Languages are looked up in `languages`' table of all known languages
  // ("-" read as "_"); issues by their identity text.
  static TranslationAttributesFiltering restored(const FilterViewModel& filter,
                                                 const std::vector<StatusViewModel>& statuses,
                                                 const std::vector<MemberLiteViewModel>& members,
                                                 const LanguageProvider& languages);

  std::size_t hash() const;
  friend bool operator==(const TranslationAttributesFiltering&, const TranslationAttributesFiltering&) = default;
};

struct TranslationCreationFiltering {
  DateFilteringSubject translationCreatedDateCriteria;
  MemberFilteringSubject translationCreatedByCriteria;
  LanguageFilteringSubject languageFilteringCriteria;
  std::size_t hash() const;
  friend bool operator==(const TranslationCreationFiltering&, const TranslationCreationFiltering&) = default;
};

struct TranslationModifiedFiltering {
  DateFilteringSubject translationModifiedDateCriteria;
  MemberFilteringSubject translationModifiedByCriteria;
  LanguageFilteringSubject languageFilteringCriteria;
  std::size_t hash() const;
  friend bool operator==(const TranslationModifiedFiltering&, const TranslationModifiedFiltering&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::BaseValueAttributesFiltering> {
  std::size_t operator()(const tavrine::BaseValueAttributesFiltering& f) const { return f.hash(); }
};

template <>
struct std::hash<tavrine::TranslationAttributesFiltering> {
  std::size_t operator()(const tavrine::TranslationAttributesFiltering& f) const { return f.hash(); }
};

// The groups travel as the hashable data of a payload.
template <>
struct std::hash<tavrine::KeyAttributesFiltering> {
  std::size_t operator()(const tavrine::KeyAttributesFiltering& f) const { return f.hash(); }
};

template <>
struct std::hash<tavrine::KeyCreationFiltering> {
  std::size_t operator()(const tavrine::KeyCreationFiltering& f) const { return f.hash(); }
};

template <>
struct std::hash<tavrine::KeyModifiedFiltering> {
  std::size_t operator()(const tavrine::KeyModifiedFiltering& f) const { return f.hash(); }
};

template <>
struct std::hash<tavrine::TranslationCreationFiltering> {
  std::size_t operator()(const tavrine::TranslationCreationFiltering& f) const { return f.hash(); }
};

template <>
struct std::hash<tavrine::TranslationModifiedFiltering> {
  std::size_t operator()(const tavrine::TranslationModifiedFiltering& f) const { return f.hash(); }
};
