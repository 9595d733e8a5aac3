/*
 * Sends a batch of keys to the backend as one request and folds the answer back into one outcome
 * per key. translateBatch defers the work to the network scheduler, where start builds the
 * payload, fetches the ID token, posts and maps the exchange. A key may go out under several
 * names, one for itself and one per variant, and the payload's table for the provider leads each
 * name back to its key. A rate-limited batch comes back as a value full of failures, while other
 * failed exchanges come back as errors.
 */
#include "Tavrine/modules/batch_translate/service/BatchTranslateServiceImpl.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/BackendAnswer.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/modules/batch_translate/service/ProviderErrors.h"
#include "Tavrine/shared/BackendCommunicationSecretGenerator.h"
#include "platform/http/HttpError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

namespace rx = platform::rx;
using Result = Cancelable<BatchTranslateResponse>;
using P = MachineTranslationProvider;

namespace {

constexpr std::string_view kPath = "/api/batch_translate/v1";

rx::Single<Result> fail(const TavrineError& error) { return rx::Single<Result>::error(std::make_exception_ptr(error)); }

TranslationValueViewModel valueOfVariant(TranslationValueViewModel value, const std::string& variant) {
  value.variant = variant;
  return value;
}

// A variant's answer, its values given back their variant.
void restoreVariantOfOutcome(MachineTranslationResponse& outcome, const std::string& variant) {
  // Without a variant the values already belong to the key itself.
  if (variant.empty()) return;
  // The view model is the map's key and cannot be changed in place, so the maps are rebuilt. With
  // the variant "device:mac" the value "fr|~|one" becomes "fr|~|one|~|device:mac".
  TranslatedValues translated;
  for (auto& [value, text] : outcome.translatedValues) translated.emplace(valueOfVariant(value, variant), std::move(text));
  outcome.translatedValues = std::move(translated);
  IneligibleTranslations ineligible;
  for (const auto& [value, reason] : outcome.ineligibleTranslations) ineligible.emplace(valueOfVariant(value, variant), reason);
  outcome.ineligibleTranslations = std::move(ineligible);
  for (auto& value : outcome.missingTranslations) value = valueOfVariant(std::move(value), variant);
}

// One outcome per key: a variant's joins its key's, which may be the key's
// ready answer when the key itself had nothing to translate. `at` gives the
// place of each key's outcome in `out`.
void joinKeyOutcome(MachineTranslationResponse outcome, std::unordered_map<std::string, std::size_t>& at,
                 BatchTranslateResponse& out) {
  // The size before the push is the index the new outcome will get. If the key is already known,
  // emplace changes nothing and place points to its earlier index.
  const auto [place, added] = at.emplace(outcome.requestingKey.id, out.translations.size());
  if (added) {
    out.translations.push_back(std::move(outcome));
    return;
  }
  auto& into = out.translations[place->second];
  // Variants are part of the value, so a device's French text sits beside the key's own. For the
  // very same value the later answer wins.
  for (auto& [value, text] : outcome.translatedValues) into.translatedValues.insert_or_assign(value, std::move(text));
  for (const auto& [value, reason] : outcome.ineligibleTranslations) into.ineligibleTranslations.insert_or_assign(value, reason);
  for (auto& value : outcome.missingTranslations) into.missingTranslations.push_back(std::move(value));
}

template <class Language>
void readAnswer(const BatchTranslateHttpResponse& answer,
                const std::unordered_map<std::string, KeyAndTranslatePayload<Language>>& table,
                const ProjectViewModel& project, const TranslateResponseParser& parser, BatchTranslateResponse& out) {
  std::unordered_map<std::string, std::size_t> at;
  // Ready answers are entered first, so a variant's answer joins its key's ready outcome instead
  // of adding a second one for that key.
  for (std::size_t i = 0; i < out.translations.size(); ++i) at.emplace(out.translations[i].requestingKey.id, i);
  for (const auto& element : answer.translations) {
    // The table is keyed by the name that was sent: "open|~|device:mac" finds the key "open" with
    // the variant "device:mac".
    const auto entry = table.find(element.key);
    if (entry == table.end()) continue;  // not a key of this batch
    auto outcome = makeTranslationResponse(element, entry->second.payload, project, parser);
    // joinKeyOutcome groups by this key's id, and the variant has to be back in the values before
    // the join. Otherwise the Mac's French would overwrite the key's own French.
    outcome.requestingKey = entry->second.key;
    restoreVariantOfOutcome(outcome, entry->second.variant);
    joinKeyOutcome(std::move(outcome), at, out);
  }
  // Each key and language the backend names, once, with its reason.
  for (const auto& failure : answer.failures) {
    const auto entry = table.find(failure.key);
    if (entry == table.end()) continue;
    // Compared by key id and language, not by the name sent, so two variants of one key failing in
    // French give one failure, with the first one's message.
    const bool named = std::any_of(out.failures.begin(), out.failures.end(), [&](const auto& f) {
      return f.key.id == entry->second.key.id && f.languageCode == failure.languageCode;
    });
    if (named) continue;
    FailedTranslateResponse f{entry->second.key, MachineTranslateFailureReason::unknown, failure.languageCode,
                              failure.errorMessage, failure.retryAfter};
    // Leaves the user something to read when the backend sends a code without words.
    if (f.message.empty()) f.message = failure.errorCode;
    out.failures.push_back(std::move(f));
  }
}

// A batch the provider refused for its rate: the wait it asks for, and the
// backend's words.
struct RateLimit {
  // Seconds to wait when the Retry-After header is absent or is not a plain number.
  int retryAfter = 30;
  std::string message;
};

std::optional<RateLimit> rateLimitOf(const BackendExchange& exchange) {
  const auto failure = platform::http::asHttpError(exchange.error);
  // Needs a real 429 response, because the wait is read from its headers.
  if (!failure || failure->status() != 429 || !failure->response()) return std::nullopt;
  RateLimit limit;
  // Accepts one to six digits, which std::stoi can hold without overflowing. "120" gives 120,
  // while a date or a longer number leaves the default of 30.
  if (auto wait = failure->response()->header("Retry-After");
      wait && !wait->empty() && wait->size() < 7 && std::all_of(wait->begin(), wait->end(), ::isdigit))
    limit.retryAfter = std::stoi(*wait);
  limit.message = failureText(exchange.error);
  return limit;
}

// Every key of the batch, failed for the same reason.
template <class Language>
void failAll(const std::unordered_map<std::string, KeyAndTranslatePayload<Language>>& table, const RateLimit& limit,
             BatchTranslateResponse& out) {
  // A key and its variants are separate table entries with the same key id, so the set lets each
  // key fail once. The language stays empty because the whole key failed.
  std::unordered_set<std::string> named;
  for (const auto& [name, entry] : table)
    if (named.insert(entry.key.id).second)
      out.failures.push_back({entry.key, MachineTranslateFailureReason::unknown, "", limit.message, limit.retryAfter});
}

}  // namespace

BatchTranslateServiceImpl::BatchTranslateServiceImpl(
    std::shared_ptr<rx::DispatchQueue> networkingQueue, std::shared_ptr<rx::Scheduler> networkScheduler,
    std::shared_ptr<platform::http::HttpClient> httpClient, std::shared_ptr<const IdTokenProvider> idTokenProvider,
    Parsers responseParsers, std::shared_ptr<const BatchTranslatePayloadGenerator> batchTranslatePayloadGenerator)
    : networkingQueue_(std::move(networkingQueue)),
      networkScheduler_(std::move(networkScheduler)),
      httpClient_(std::move(httpClient)),
      idTokenProvider_(std::move(idTokenProvider)),
      responseParsers_(std::move(responseParsers)),
      batchTranslatePayloadGenerator_(std::move(batchTranslatePayloadGenerator)) {}

rx::Single<Result> BatchTranslateServiceImpl::translateBatch(std::vector<TranslationKeyViewModel> keys,
                                                             LanguageSet inScopeLanguages, P provider,
                                                             ProjectViewModel project,
                                                             std::shared_ptr<JobProgress> progress) {
  // The deferred work holds no ownership of the service. If the service is gone when the work
  // starts, the caller gets a cancelled result rather than an error.
  std::weak_ptr<const BatchTranslateServiceImpl> weak = weak_from_this();
  return rx::Single<Result>::deferred([weak, keys = std::move(keys), scope = std::move(inScopeLanguages), provider,
                                       project = std::move(project), progress = std::move(progress)] {
           const auto self = weak.lock();
           if (!self) return rx::Single<Result>::just(Result::canceled());
           return self->start(keys, scope, provider, project, progress);
         })
      .subscribeOn(networkScheduler_);
}

rx::Single<Result> BatchTranslateServiceImpl::start(const std::vector<TranslationKeyViewModel>& keys,
                                                    const LanguageSet& scope, P provider,
                                                    const ProjectViewModel& project,
                                                    std::shared_ptr<JobProgress> progress) const {
  // Checked before any preparation, so a job cancelled while this batch was queued sends nothing.
  if (progress && progress->isCancelled()) return rx::Single<Result>::just(Result::canceled());
  const BuildConfig config = BuildConfig::current();
  const auto url = backendUrl(config, kPath);
  const auto proof = BackendCommunicationSecretGeneratorImpl::requestProof(config, now());
  // Without a URL or a request proof the call ends here, before a payload is built or a token
  // fetched.
  if (!url || !proof) return fail(preparingData(provider));
  platform::http::Headers headers{{"Accept", "application/json"}, {"Content-Type", "application/json"}, {"Api-Key", *proof}};

  bool allPayloadsPrepared = true;
  // Shared because the tables must outlive this call: the answer is matched against them later.
  // generate reports through its last argument whether each payload could be prepared.
  auto payload = std::make_shared<const TotalBatchTranslatePayload>(
      batchTranslatePayloadGenerator_->generate(keys, provider, scope, project, allPayloadsPrepared));
  // One payload that cannot be prepared fails the whole batch, ready answers included.
  if (!allPayloadsPrepared) return fail(baseLanguageNotSupported(provider));
  // With nothing to send, the ready answers are the result, and neither a token nor a request is
  // needed.
  if (payload->allHttpRequests.empty()) {
    return rx::Single<Result>::just(Result::value({payload->keysWithoutTranslatableContent, {}}));
  }
  const std::string body = nlohmann::json(BatchTranslateHttpRequest{provider, project.id, payload->allHttpRequests}).dump();

  const auto parser = provider == P::google  ? responseParsers_.google
                      : provider == P::deepl ? responseParsers_.deepl
                                             : responseParsers_.chatGpt;
  // The later steps capture what they need by value and not the service, so an answer is still
  // handled after the service is released. observeOn brings the work back to the network
  // scheduler, wherever the token arrives.
  return idTokenProvider_->fetchIdToken()
      .observeOn(networkScheduler_)
      .flatMap([client = httpClient_, queue = networkingQueue_, url = *url, headers, body](
                   const std::optional<std::string>& token) {
        if (!token) {
          return rx::Single<BackendExchange>::error(std::make_exception_ptr(TavrineError::missingIdToken("")));
        }
        auto withToken = headers;
        withToken.emplace_back("Authorization", "Bearer " + *token);
        return postJson(client, url, std::move(withToken), body, queue);
      })
      .map([provider, project, progress, payload, parser](const BackendExchange& exchange) -> Result {
        // Comes before the exchange is looked at, so a job cancelled in flight reports its
        // cancellation even if the request failed.
        if (progress && progress->isCancelled()) return Result::canceled();
        // Starts from the ready answers, which are therefore kept when the rest of the batch is
        // rate limited.
        BatchTranslateResponse out{payload->keysWithoutTranslatableContent, {}};
        // Asked to wait: the batch's keys failed, with the wait, for the job to hold back.
        if (const auto limit = rateLimitOf(exchange)) {
          switch (provider) {
            case P::google: failAll(payload->googlePayloadsDictionary, *limit, out); break;
            case P::deepl: failAll(payload->deeplPayloadsDictionary, *limit, out); break;
            case P::chatgpt: failAll(payload->chatGptPayloadsDictionary, *limit, out); break;
          }
          return Result::value(std::move(out));
        }
        const auto answer = decodeAnswer<BatchTranslateHttpResponse>(exchange, provider);
        // The table has to be the one generated for this provider; names looked up in another
        // table would be skipped as strangers.
        switch (provider) {
          case P::google: readAnswer(answer, payload->googlePayloadsDictionary, project, *parser, out); break;
          case P::deepl: readAnswer(answer, payload->deeplPayloadsDictionary, project, *parser, out); break;
          case P::chatgpt: readAnswer(answer, payload->chatGptPayloadsDictionary, project, *parser, out); break;
        }
        return Result::value(std::move(out));
      });
}

}  // namespace tavrine
