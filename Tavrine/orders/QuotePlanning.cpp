/*
 * Splits an order into jobs, one per key, language and plural form, and folds the priced jobs back
 * into one part per requested language. planQuoteJobs also records what it leaves out and why. The
 * same plan must then go to assembleQuoteResult, because its job ids are the only link from a
 * priced job back to its language. Neither function keeps state between calls.
 */
#include "Tavrine/orders/QuotePlanning.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/SharedOptional.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// A reference that is present but blank counts as none, so it does not hold a translation back.
bool hasText(const SharedOptional<std::string>& reference) { return reference && !isBlank(*reference); }

// Judges a language by its singular value alone, so for a plural key that one value decides for
// all forms. *held is set as soon as the value is found, even if no reason is returned, and stays
// untouched if it is not found. Read it only together with a reason.
std::optional<CannotTranslateReason> heldElsewhere(const TranslationValueMap& values,
                                                   const KnownLanguage& language, const TranslationValueViewModel** held) {
  const PluralForm singular = singularForm(language.baseLanguage);
  for (const auto& [id, value] : values) {
    if (value.localeId != language.localeId || value.pluralForm != singular) continue;
    *held = &value;
    // The order is tested before the task, so a value that carries both references is reported as
    // held by an order.
    if (hasText(value.associatedConfirmationCode)) return CannotTranslateReason::includedInAnotherOrder;
    if (hasText(value.associatedTaskId)) return CannotTranslateReason::includedInAnotherTask;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

QuoteJobPlan planQuoteJobs(const std::string& orderId, const std::string& organizationId, const ProjectViewModel& project,
                           const std::string& sourceLanguageCode, GengoTranslationQuality tier,
                           const std::vector<KnownLanguage>& requestedTranslations, const GengoLanguageMappings& mappings,
                           const std::vector<TranslationKeyViewModel>& translationKeys, const QuotePlanningTools& tools) {
  QuoteJobPlan plan;
  std::map<std::string, UntranslatableKey> excludedKeys;
  // Raised before each use and not reset per language or key, so no two jobs of a plan share a
  // number.
  std::int64_t jobNumber = 9999;
  std::map<std::string, KnownLanguage> claimed;  // service code -> the language that claimed it

  std::vector<KnownLanguage> languages = requestedTranslations;
  // Sorting a copy makes the choice of the ordered language independent of the request's order. If
  // "es-MX" and "es-AR" shared a service code, "es-AR" would be ordered and "es-MX" cloned from
  // it, whichever was requested first.
  std::stable_sort(languages.begin(), languages.end(),
                   [](const KnownLanguage& a, const KnownLanguage& b) { return a.localeId < b.localeId; });

  for (const auto& language : languages) {
    auto mapping = mappings.find(language);
    if (mapping == mappings.end()) {
      if (std::find(plan.excludedLanguages.begin(), plan.excludedLanguages.end(), language) == plan.excludedLanguages.end()) {
        plan.excludedLanguages.push_back(language);
      }
      continue;
    }
    const std::string& serviceCode = mapping->second.gengoCode;
    if (auto it = claimed.find(serviceCode); it != claimed.end()) {
      // A language requested twice meets its own claim here. It gets no second set of jobs and is
      // not recorded as a clone of itself.
      if (!(it->second == language)) plan.clonedLanguages.insert_or_assign(language, it->second);
      continue;
    }
    // Claimed before any job is made, so the language keeps the code, and the others stay its
    // clones, even if all its keys turn out to be excluded.
    claimed.emplace(serviceCode, language);

    for (const auto& key : translationKeys) {
      const std::string baseText = key.baseValueText(project.baseLanguage);
      if (isBlank(baseText)) {
        excludedKeys.insert_or_assign(key.id, UntranslatableKey{key.id, key, CannotTranslateReason::emptyBasePhrase});
        continue;
      }
      auto needed = tools.translatability.translatableLanguages(key.features(), project, true);
      // The rules may answer with the marker for all languages instead of listing them. Without
      // this expansion the search below would not find the concrete language and would exclude the
      // key.
      if (std::find(needed.begin(), needed.end(), KnownLanguage::makeAllLanguages()) != needed.end()) {
        needed = project.additionalLanguages;
      }
      if (std::find(needed.begin(), needed.end(), language) == needed.end()) {
        // The map is by key id alone: a key excluded for one language is listed once, with the
        // last reason found, and may still have jobs in another language.
        excludedKeys.insert_or_assign(key.id,
                                      UntranslatableKey{key.id, key, CannotTranslateReason::notTranslatableBasedOnFeatures});
        continue;
      }
      std::vector<TranslationValueViewModel> values;
      for (const auto& [id, value] : key.translationValues) values.push_back(value);
      const auto completed = tools.mergeEmptyTranslations.mergeEmptyTranslationsById(values, key.isPlural);

      // Points into `completed`, so it is valid only within this pass over the key.
      const TranslationValueViewModel* held = nullptr;
      const auto exclusion = heldElsewhere(completed, language, &held);
      // The forms are those of the target language, not of the base language. A plural key gives
      // four jobs in a language with four forms, and all four carry the same base text.
      const std::vector<PluralForm> forms =
          key.isPlural ? pluralForms(language.baseLanguage) : std::vector<PluralForm>{singularForm(language.baseLanguage)};
      for (PluralForm form : forms) {
        if (exclusion) {
          UntranslatableTranslation excluded{
              key.id, held->localeId + std::string(compositeIdSeparator) + std::string(toRaw(held->pluralForm)), *held,
              *exclusion};
          // Each form of a plural key builds an equal record from the same held value, and this
          // search keeps just one of them.
          if (std::find(plan.excludedTranslations.begin(), plan.excludedTranslations.end(), excluded) ==
              plan.excludedTranslations.end()) {
            plan.excludedTranslations.push_back(std::move(excluded));
          }
          continue;
        }
        ++jobNumber;
        const std::string jobId = tools.jobIdParser.makeJobId(
            {organizationId, project.id, orderId, key.id, std::to_string(jobNumber), language.localeId, form});
        plan.jobs.push_back({jobId, tools.textConverter.jobBody(baseText), sourceLanguageCode, serviceCode,
                             std::string(toRaw(tier)), ""});
        plan.submittedJobs.insert_or_assign(jobId, SubmittedJobInfo{key.id, language});
      }
    }
  }
  for (auto& [id, key] : excludedKeys) plan.excludedKeys.push_back(std::move(key));
  return plan;
}

GengoQuoteResult assembleQuoteResult(const std::map<std::string, GengoQuoteJobResponse>& quotedJobs,
                                     const QuoteJobPlan& plan, const std::vector<KnownLanguage>& requestedTranslations,
                                     const GengoQuoteResponseStatus& envelope,
                                     const ServiceProviderLanguageMappings& mappings, const GengoJobIdParser& parser,
                                     const CurrencyFormatter& formatter) {
  GengoQuoteResult result;
  result.response = envelope;
  result.excludedKeys = plan.excludedKeys;
  result.excludedLanguages = plan.excludedLanguages;
  result.clonedLanguages = plan.clonedLanguages;
  result.excludedTranslations = plan.excludedTranslations;
  result.languageMappings = mappings;

  // The pointers refer to the entries of `quotedJobs`, which outlives this map.
  std::map<std::string, std::vector<const GengoQuoteJobResponse*>> byLocale;
  std::int64_t eta = 0;
  for (const auto& [jobId, job] : quotedJobs) {
    eta = std::max(eta, job.expectedTime);
    std::string currency = job.currency;
    // Upper-cased before comparing, so "usd" and "USD" count as one currency.
    for (auto& c : currency) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (currency.empty()) throw std::runtime_error("the service's price of a job names no currency");
    if (!result.currency.empty() && currency != result.currency)
      throw std::runtime_error("the service priced the jobs in more than one currency (" + result.currency + " and " +
                               currency + ")");
    result.currency = currency;
    // A priced job that the plan does not know still counts for the eta and the currency check
    // above, but enters no part.
    if (auto planned = plan.submittedJobs.find(jobId); planned != plan.submittedJobs.end()) {
      byLocale[planned->second.language.localeId].push_back(&job);
    }
  }
  result.estimatedCompletionTime = quotedJobs.empty() ? 14400 : eta;

  auto excludedJobsOf = [&](const KnownLanguage& language) {
    std::vector<ExcludedJobInfoViewModel> out;
    for (const auto& e : plan.excludedTranslations) {
      if (e.translation.localeId != language.localeId) continue;
      std::string reference = e.translation.associatedConfirmationCode   ? *e.translation.associatedConfirmationCode
                              : e.translation.associatedTaskId           ? *e.translation.associatedTaskId
                                                                         : platform::strings::localized("not_available");
      out.push_back({e.keyId, e.translation.localeId, e.translation.pluralForm, e.reason, std::move(reference)});
    }
    return out;
  };

  for (const auto& language : requestedTranslations) {
    // A cloned language gets no part, since its jobs are priced under the language it copies.
    if (plan.clonedLanguages.contains(language)) continue;
    LangOrderViewModel part;
    part.language = language;
    // Nothing priced: the amounts are zeros of the order's own currency.
    part.currency = result.currency.empty() ? std::string(toRaw(defaultCurrency)) : result.currency;
    auto jobs = byLocale.find(language.localeId);
    if (jobs != byLocale.end()) {
      bool unitCostChosen = false;
      for (const GengoQuoteJobResponse* job : jobs->second) {
        const Decimal price = Decimal::parseOrZero(job->price);
        part.wordCount += job->unitCount;
        part.amount += price;
        // The unit cost comes from the first job with a positive unit count, which also avoids a
        // division by zero. Jobs of 1.50 for 30 units and 0.50 for 10 give an amount of 2.00, 40
        // words and a unit cost of 0.05.
        if (!unitCostChosen && job->unitCount > 0) {
          part.unitCost = price / Decimal(job->unitCount);
          unitCostChosen = true;
        }
        // Keyed by the short job number inside the composite id. convertOrderToTranslationJobs
        // later builds the submitted jobs from these entries.
        if (auto parts = parser.parseJobId(job->id)) {
          part.jobInfos[parts->jobId] = {parts->keyId, parts->localeId, parts->pluralForm, job->unitCount, price,
                                         TranslationJobStatus::submitted, std::nullopt};
        }
      }
    } else if (std::find(plan.excludedLanguages.begin(), plan.excludedLanguages.end(), language) !=
               plan.excludedLanguages.end()) {
      // Only a language without a mapping is dropped here. One whose jobs were all held elsewhere
      // goes on and gets a zero part, so that its excluded jobs can be shown.
      continue;
    }
    part.usdAmount = part.amount;
    part.usdUnitCost = part.unitCost;
    part.formattedAmount = formatter.formatExact(part.amount, part.currency);
    part.excludedJobs = excludedJobsOf(language);
    result.acceptedOrders.push_back(std::move(part));
  }
  return result;
}

}  // namespace tavrine
