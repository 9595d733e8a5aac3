#pragma once
// Turning an order into the jobs a quote prices, and the priced jobs back
// into the parts of the order per language. Pure logic over its inputs: no
// database, no request.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/JobIds.h"
#include "Tavrine/orders/ServiceRecords.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class Translatability;
class MergeEmptyTranslations;

struct SubmittedJobInfo {
  std::string key;  // the key's id
  KnownLanguage language;
  friend bool operator==(const SubmittedJobInfo&, const SubmittedJobInfo&) = default;
};

struct QuoteJobPlan {
  std::vector<GengoQuoteJob> jobs;  // in creation order
  std::map<std::string, SubmittedJobInfo> submittedJobs;  // by job id
  std::vector<UntranslatableKey> excludedKeys;  // one per key id
  std::vector<UntranslatableTranslation> excludedTranslations;  // no two equal
  std::vector<KnownLanguage> excludedLanguages;  // requested, without a mapping
  std::map<KnownLanguage, KnownLanguage> clonedLanguages;  // ordered in the place of the key by the value
};

struct QuotePlanningTools {
  const Translatability& translatability;
  const MergeEmptyTranslations& mergeEmptyTranslations;
  const GengoJobIdParser& jobIdParser;
  const GengoTextConverter& textConverter;
};

// Languages by locale id (code-point order); of those sharing a service
// language the first is ordered and the others cloned from it; keys without
// a base text, or not needed in a language, are excluded; a translation
// already held by an order or a task is excluded. Job numbers start at 10000.
QuoteJobPlan planQuoteJobs(const std::string& orderId, const std::string& organizationId, const ProjectViewModel& project,
                           const std::string& sourceLanguageCode, GengoTranslationQuality tier,
                           const std::vector<KnownLanguage>& requestedTranslations, const GengoLanguageMappings& mappings,
                           const std::vector<TranslationKeyViewModel>& translationKeys, const QuotePlanningTools& tools);

// The quote's parts per requested language (in request order; none for
// cloned or unserved languages, a zero part when every job was left out or
// none was priced), amounts and their texts in the currency the service
// priced in, and the largest "eta" (14400 seconds without any job). Throws
// std::runtime_error for a reply whose prices name no currency or more than
// one: no order could be paid by it.
GengoQuoteResult assembleQuoteResult(const std::map<std::string, GengoQuoteJobResponse>& quotedJobs,
                                     const QuoteJobPlan& plan, const std::vector<KnownLanguage>& requestedTranslations,
                                     const GengoQuoteResponseStatus& envelope,
                                     const ServiceProviderLanguageMappings& mappings, const GengoJobIdParser& parser,
                                     const CurrencyFormatter& formatter);

}  // namespace tavrine
