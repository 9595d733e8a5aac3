#include "Tavrine/filters/AttributeFiltering.h"

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;
using Phrases = std::vector<std::string>;
namespace words = filter_words;

void searchPhrase(Phrases& out, const StringFilteringSubject& subject) {
  if (subject.filteringMethod != FM::none && !subject.searchQuery.empty()) {
    out.push_back(words::phrase(subject.searchQuery, subject.filteringMethod));
  }
}

template <class Subject>
void flagPhrase(Phrases& out, const Subject& subject) {
  if (subject.filteringMethod != FM::none) out.push_back(words::phrase(subject.filterDescriber(), subject.filteringMethod));
}

void membersPhrase(Phrases& out, const MemberFilteringSubject& subject) {
  if (subject.selectedMembers.empty()) return;
  const char* key = subject.filteringMethod == FM::equals         ? "modified_by_members"
                    : subject.filteringMethod == FM::doesNotEqual ? "not_modified_by_members"
                                                                  : nullptr;
  if (key) out.push_back(platform::strings::localizedFormat(key, {words::memberListSummary(2, subject.selectedMembers)}));
}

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
  return {criterion->pick(members, [](const MemberLiteViewModel& m) { return m.userId; }), criterion->method};
}

StatusFilteringSubject statusesOf(const std::optional<IdBasedFilter>& criterion,
                                  const std::vector<StatusViewModel>& statuses) {
  if (!criterion) return {{}, FM::none};
  return {criterion->pick(statuses), criterion->method};
}

template <class... Subjects>
std::size_t hashAll(const Subjects&... subjects) {
  std::size_t seed = 0;
  (hashMix(seed, subjects.hash()), ...);
  return seed;
}

}  // namespace

std::vector<std::string> KeyAttributesFiltering::summaryPhrases() const {
  Phrases out;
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

void KeyAttributesFiltering::writeInto(FilterViewModel& filter) const {
  filter.key = queryCriterion(keySearchCriteria);
  filter.hasDescription = methodCriterion(descriptionCriteria);
  filter.descriptionText = queryCriterion(descriptionSearchCriteria);
  filter.isPlural = methodCriterion(isPlural);
  filter.hasScreenshot = methodCriterion(hasScreenshots);
  filter.hasCharLimit = methodCriterion(hasCharacterLimit);
  filter.keyModifiedBy = idCriterion(modifiedByCriteria);
  filter.keyModifiedDate = dateCriterion(modifiedDateCriteria);
  filter.customAttributes = queryCriterion(customAttributesCriteria);
}

KeyAttributesFiltering KeyAttributesFiltering::restored(const FilterViewModel& filter,
                                                        const std::vector<MemberLiteViewModel>& members) {
  return {stringSubject(filter.key),
          flagSubject<DescriptionFilteringSubject>(filter.hasDescription),
          stringSubject(filter.descriptionText),
          flagSubject<PluralFilteringSubject>(filter.isPlural),
          flagSubject<ScreenshotFilteringSubject>(filter.hasScreenshot),
          flagSubject<CharLimitFilteringSubject>(filter.hasCharLimit),
          membersOf(filter.keyModifiedBy, members),
          dateSubject(filter.keyModifiedDate),
          stringSubject(filter.customAttributes)};
}

std::size_t KeyAttributesFiltering::hash() const {
  return hashAll(keySearchCriteria, descriptionCriteria, descriptionSearchCriteria, isPlural, hasScreenshots,
                 hasCharacterLimit, modifiedByCriteria, modifiedDateCriteria, customAttributesCriteria);
}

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

void BaseValueAttributesFiltering::writeInto(FilterViewModel& filter) const {
  filter.baseValue = queryCriterion(valueSearchCriteria);
  filter.baseValueStatus = idCriterion(statusCriteria);
  filter.baseValueIsBlank = methodCriterion(isBlankCriteria);
  filter.baseValueHasPlaceholder = methodCriterion(hasPlaceholdersCriteria);
  filter.baseValueModifiedBy = idCriterion(modifiedByCriteria);
  filter.baseValueModifiedDate = dateCriterion(modifiedDateCriteria);
}

BaseValueAttributesFiltering BaseValueAttributesFiltering::restored(const FilterViewModel& filter,
                                                                    const std::vector<StatusViewModel>& statuses,
                                                                    const std::vector<MemberLiteViewModel>& members) {
  return {stringSubject(filter.baseValue),
          statusesOf(filter.baseValueStatus, statuses),
          flagSubject<BlankFilteringSubject>(filter.baseValueIsBlank),
          flagSubject<PlaceholderFilteringSubject>(filter.baseValueHasPlaceholder),
          membersOf(filter.baseValueModifiedBy, members),
          dateSubject(filter.baseValueModifiedDate)};
}

std::size_t BaseValueAttributesFiltering::hash() const {
  return hashAll(valueSearchCriteria, statusCriteria, isBlankCriteria, hasPlaceholdersCriteria, modifiedByCriteria,
                 modifiedDateCriteria);
}

std::vector<std::string> TranslationAttributesFiltering::summaryPhrases() const {
  Phrases out;
  const auto& languages = languageFilteringCriteria;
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
    const char* key = issues.filteringMethod == FM::doesHave      ? "issue_is"
                      : issues.filteringMethod == FM::doesNotHave ? "issue_is_not"
                                                                  : nullptr;
    if (key) {
      out.push_back(words::lowercasedForUser(
          platform::strings::localizedFormat(key, {words::issueListSummary(2, issues.selectedIssues)})));
    }
  }
  membersPhrase(out, modifiedByCriteria);
  datePhrase(out, modifiedDateCriteria);
  return out;
}

void TranslationAttributesFiltering::writeInto(FilterViewModel& filter) const {
  filter.translation = queryCriterion(valueSearchCriteria);
  filter.translationStatus = idCriterion(statusCriteria);
  filter.isBlank = methodCriterion(isBlankCriteria);
  filter.hasPlaceholder = methodCriterion(hasPlaceholdersCriteria);
  filter.hasAutoTranslation = methodCriterion(autoTranslationCriteria);
  filter.translationIssue = idCriterion(issueFilteringCriteria);
  filter.scopedLanguages = idCriterion(languageFilteringCriteria);
  filter.translationModifiedBy = idCriterion(modifiedByCriteria);
  filter.translationModifiedDate = dateCriterion(modifiedDateCriteria);
}

TranslationAttributesFiltering TranslationAttributesFiltering::restored(const FilterViewModel& filter,
                                                                        const std::vector<StatusViewModel>& statuses,
                                                                        const std::vector<MemberLiteViewModel>& members,
                                                                        const LanguageProvider& languageProvider) {
  IssueFilteringSubject issues;
  if (filter.translationIssue) {
    issues.filteringMethod = filter.translationIssue->method;
    for (const auto& id : filter.translationIssue->ids) {
      for (TranslationIssue issue : allCases<TranslationIssue>()) {
        if (identity(issue) == id) {
          issues.selectedIssues.push_back(issue);
          break;
        }
      }
    }
  }
  LanguageFilteringSubject languages;
  if (filter.scopedLanguages) {
    languages.filteringMethod = filter.scopedLanguages->method;
    for (const auto& id : filter.scopedLanguages->ids) {
      KnownLanguage language = languageProvider.languageForStoredLocaleId(id);
      if (!language.isUnknown()) languages.selectedLanguages.push_back(std::move(language));
    }
  }
  return {stringSubject(filter.translation),
          statusesOf(filter.translationStatus, statuses),
          flagSubject<BlankFilteringSubject>(filter.isBlank),
          flagSubject<PlaceholderFilteringSubject>(filter.hasPlaceholder),
          flagSubject<AutoTranslateFilteringSubject>(filter.hasAutoTranslation),
          std::move(issues),
          std::move(languages),
          membersOf(filter.translationModifiedBy, members),
          dateSubject(filter.translationModifiedDate)};
}

std::size_t TranslationAttributesFiltering::hash() const {
  return hashAll(valueSearchCriteria, statusCriteria, isBlankCriteria, hasPlaceholdersCriteria,
                 autoTranslationCriteria, issueFilteringCriteria, languageFilteringCriteria, modifiedByCriteria,
                 modifiedDateCriteria);
}

std::size_t TranslationCreationFiltering::hash() const {
  return hashAll(translationCreatedDateCriteria, translationCreatedByCriteria, languageFilteringCriteria);
}
std::size_t TranslationModifiedFiltering::hash() const {
  return hashAll(translationModifiedDateCriteria, translationModifiedByCriteria, languageFilteringCriteria);
}

}  // namespace tavrine
