/*
 * Gets quotes for orders and places them with the human-translation service, always by way of the
 * team's backend. Each request carries its jobs as JSON text in a "data" field under the signed-in
 * user's token, and relayedAnswer then separates the service's reply from the backend's own
 * refusal. getQuote plans its jobs from the translation keys, while submitJobs rebuilds them from
 * the order, which must therefore already hold its priced parts, language mappings and key
 * snapshots. Outcomes reach the observer as a result or an error, and the submission... functions
 * let a caller tell apart the errors that need different next steps.
 */
#include "Tavrine/orders/ServiceClient.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <span>

#include <nlohmann/json.hpp>

#include "Tavrine/backend/BackendExchange.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace http = platform::http;

namespace {

constexpr std::string_view kQuotePath = "/api/human_translation/v1/quote";
constexpr std::string_view kJobsPath = "/api/human_translation/v1/jobs";
// Only names the source in log events; it is not opened as a file.
constexpr std::string_view kSubmissionFile = "modules/gengo/order/GengoTranslationService";

// The client's own description (an HTTP error's what() is its localized description).
std::string describe(const std::exception_ptr& error) { return rx::errorMessage(error); }

std::exception_ptr failure(TavrineError error) { return std::make_exception_ptr(std::move(error)); }

// JSON text cannot begin with '<', so a page is recognised by its first character even when the
// Content-Type is absent or says something else.
bool looksLikeWebPage(const http::HttpResponse& response) {
  const auto type = response.header("Content-Type");
  if (type && type->find("html") != std::string::npos) return true;
  const auto body = trimmingWhiteSpaceAndNewlines(response.body);
  return !body.empty() && body.front() == '<';
}

std::string errorMessageAndCode(const GengoErrorInfo& error) {
  return platform::strings::localizedFormat("error_message_and_code", {error.message, error.code});
}

// The service code in a stored mapping entry "code|~|grade".
std::optional<std::string> mappedCode(const ServiceProviderLanguageMappings& mappings, const std::string& localeId) {
  auto it = mappings.gengoMappings.find(localeId);
  if (it == mappings.gengoMappings.end()) return std::nullopt;
  const auto cut = it->second.find(compositeIdSeparator);
  // Without a separator `cut` is npos and the whole entry is taken, so "de|~|pro" and "de" both
  // give "de".
  std::string code = it->second.substr(0, cut);
  // A code that is not known counts as no mapping, so the language is left out of the order
  // instead of being sent with that code.
  if (!isGengoLanguageCode(code)) return std::nullopt;
  return code;
}

std::string languageList(const std::vector<KnownLanguage>& languages) {
  std::string out;
  for (const auto& l : languages) out += (out.empty() ? "" : ", ") + l.localeId;
  // The list ends a sentence in error messages, so an empty one still needs a word.
  return out.empty() ? "none" : out;
}

// The backend's relay of a service request: the service's reply as the
// backend passed it on, or why the backend gave none.
struct Relayed {
  // When this is set, the fields below keep their defaults, so callers test it first and read the
  // others only without it.
  std::optional<http::HttpResponse> response;
  std::string failure;  // the backend's or the client's words
  int refusedStatus = 0;  // the backend's own refusal
  bool timedOut = false;  // no answer came within the client's wait
  std::string refusedCode = {};  // the backend's "errorCode" of its refusal
};

// Turns a finished exchange into one of three outcomes: a reply of the service, a refusal by the
// backend, or no answer. An HTTP error that carries a response is not yet a failure here, because
// the service's own error replies come that way too. They are passed on with their status, and
// callers must check that status themselves.
Relayed relayedAnswer(const BackendExchange& exchange) {
  if (exchange.response) return {exchange.response, {}, 0};
  const auto failed = http::asHttpError(exchange.error);
  if (failed && failed->response()) {
    const auto& r = *failed->response();
    const auto body = platform::parseJsonOrDiscarded(r.body);
    // The "errorCode" field marks the backend's own words. A body that is no JSON object, such as
    // a web page, also goes on as a reply, and the callers' checks sort it out.
    if (!body.is_object() || !body.contains("errorCode")) return {r, {}, 0};  // the service's own reply
    const std::string code = body.value("errorCode", "");
    if (code == "providerNotConfigured")
      return {std::nullopt,
              "The team's backend has no keys for the human-translation service, so nothing can be quoted or "
              "ordered; whoever runs the backend adds them to its settings.",
              r.status};
    return {std::nullopt, body.value("errorMessage", failureText(exchange.error)), r.status, false, code};
  }
  // Nothing was received, so refusedStatus stays 0 and refusedCode empty, and none of the callers'
  // tests for a refusal can match. A timeout is marked separately because the request may still
  // have taken effect.
  return {std::nullopt, failureText(exchange.error), 0, failed && failed->kind() == http::HttpErrorKind::timeout};
}

// POSTs `body` to the backend's `path` with the signed-in user's token; the
// outcome arrives on the networking queue.
rx::Single<Relayed> relay(const ServiceClientDependencies& d, std::string_view path, std::string body) {
  // A missing address or sign-in is delivered as a Relayed without a response, not as an rx error,
  // so callers report it through the same branch as any other failure of the backend.
  const auto url = backendUrl(d.currentConfig ? d.currentConfig() : BuildConfig::current(), path);
  if (!url)
    return rx::Single<Relayed>::just(
        {std::nullopt, "The backend's address is not set up on this computer (the setting \"backendHost\").", 0});
  if (!d.idTokenProvider) return rx::Single<Relayed>::just({std::nullopt, "Sign in first.", 0});
  // Copied because `d` is only a reference, and its owner may be gone by the time the token
  // arrives.
  auto client = d.httpClient;
  auto queue = d.networkingQueue;
  return d.idTokenProvider->fetchIdToken().flatMap(
      [client, queue, url = *url, body = std::move(body)](const std::optional<std::string>& token) {
        // A provider can exist while nobody is signed in, so the token itself is tested as well.
        if (!token || token->empty()) return rx::Single<Relayed>::just({std::nullopt, "Sign in first.", 0});
        http::Headers headers{{"Content-Type", "application/json"},
                              {"Accept", "application/json"},
                              {"Authorization", "Bearer " + *token}};
        return postJson(client, url, std::move(headers), body, queue).map(&relayedAnswer);
      });
}

}  // namespace

// Joins the fields as name=value pairs with '&', both sides percent-encoded byte by byte from
// UTF-8. The pair {"a b", "ü"} becomes "a%20b=%C3%BC"; a space turns into %20, not '+'. No fields
// give an empty string.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  auto encode = [](const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char because isalnum is undefined for negative values other than EOF, and a
    // negative c >> 4 would index before the table.
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out.push_back(char(c));
      } else {
        out += '%';
        // High half first, then low: the byte 0xC3 gives hex[12] and hex[3], so "%C3".
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string body;
  for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + encode(name) + "=" + encode(value);
  return body;
}

GengoQuoteServiceImpl::GengoQuoteServiceImpl(ServiceClientDependencies dependencies,
                                             std::shared_ptr<GengoTranslationFeasibility> feasibility,
                                             std::shared_ptr<const Translatability> translatability,
                                             std::shared_ptr<const MergeEmptyTranslations> mergeEmptyTranslations,
                                             std::shared_ptr<const CurrencyFormatter> currencyFormatter)
    : d_(std::move(dependencies)),
      feasibility_(std::move(feasibility)),
      translatability_(std::move(translatability)),
      mergeEmptyTranslations_(std::move(mergeEmptyTranslations)),
      currencyFormatter_(std::move(currencyFormatter)) {}

// Runs when subscribed to: maps the languages, plans the jobs, posts them, and checks the reply
// step by step before assembling the result. Failures reach the observer as a TavrineError.
rx::Single<GengoQuoteResult> GengoQuoteServiceImpl::getQuote(const std::string& orderId, const ProjectViewModel& project,
                                                             const std::vector<TranslationKeyViewModel>& translationKeys,
                                                             const std::vector<KnownLanguage>& requestedTranslations,
                                                             const std::vector<OrderAddon>& addons) {
  // Held weakly so that a pending quote does not keep the service alive. `self` lives only while
  // the request is built, and the reply handler captures what it needs by itself.
  std::weak_ptr<GengoQuoteServiceImpl> weak = weak_from_this();
  auto single = rx::Single<GengoQuoteResult>::create([weak, orderId, project, translationKeys, requestedTranslations,
                                                      addons](rx::SingleObserver<GengoQuoteResult> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    const auto mappings = self->feasibility_->languageMappings(project.baseLanguage, requestedTranslations);
    // Goes into the result so that the mappings behind the price are known with it. An order's
    // languageMappings, from which the submission reads its codes, has the same type.
    const auto recorded = ServiceProviderLanguageMappings::make(mappings.gengoMappings, mappings.version);
    auto base = mappings.gengoMappings.find(project.baseLanguage);
    // Without a code for the source language nothing can be translated. This is answered as a
    // success with every requested language excluded and without a request, whereas a plan that
    // ends up without jobs is an error.
    if (base == mappings.gengoMappings.end()) {
      GengoQuoteResult result;
      result.excludedLanguages = requestedTranslations;
      result.languageMappings = recorded;
      observer.onSuccess(result);
      return rx::Disposable();
    }
    // One add-on of whatever kind raises the order to the pro tier. convertOrderToTranslationJobs
    // applies the same rule, and the two must agree, or the work ordered would differ from the
    // work priced.
    const auto tier = addons.empty() ? GengoTranslationQuality::standard : GengoTranslationQuality::pro;
    const QuotePlanningTools tools{*self->translatability_, *self->mergeEmptyTranslations_, self->jobIdParser_,
                                   self->textConverter_};
    // Shared because the reply arrives after this function has returned and still needs the plan
    // to assign prices to languages.
    auto plan = std::make_shared<const QuoteJobPlan>(planQuoteJobs(orderId, project.organizationId, project,
                                                                   base->second.gengoCode, tier, requestedTranslations,
                                                                   mappings.gengoMappings, translationKeys, tools));
    if (plan->jobs.empty()) {
      observer.onError(failure(TavrineError::noKeysEligibleForQuote()));
      return rx::Disposable();
    }
    GengoQuoteJobCollection collection;
    for (const auto& job : plan->jobs) collection.jobs.emplace(job.id, job);
    std::string data;
    try {
      data = encodeJson(collection);
    } catch (const InvalidUtf8Error&) {
      observer.onError(failure(TavrineError::quoteDataCannotBeConvertedToString()));
      return rx::Disposable();
    } catch (const std::exception& e) {
      observer.onError(failure(TavrineError::quoteDataCannotBeEncoded(e.what())));
      return rx::Disposable();
    }
    // The job collection goes in as a string, not as a nested object: it is already encoded, and
    // dump() escapes it once more.
    const std::string body =
        nlohmann::json{{"projectId", project.id}, {"orderId", orderId}, {"data", data}}.dump();
    auto formatter = self->currencyFormatter_;
    // The jobs as the request lists them: a quote answered as a list follows that order.
    std::vector<std::string> sentIds;
    for (const auto& [id, job] : collection.jobs) sentIds.push_back(id);
    return relay(self->d_, kQuotePath, body)
        .subscribe([observer, plan, requestedTranslations, recorded, formatter, sentIds](const Relayed& relayed) {
        if (!relayed.response) {
          observer.onError(failure(TavrineError::httpFailureWhileGettingQuote(relayed.failure)));
          return;
        }
        const auto& response = relayed.response;
        // The status comes first because the body of a server error need not be a quote at all. A
        // 4xx reply is let through on purpose: its body may hold the service's own error, which
        // says more than the number.
        if (response->status >= 500) {
          observer.onError(failure(TavrineError::httpFailureWhileGettingQuote(
              "The service answered with status " + std::to_string(response->status) + ".")));
          return;
        }
        if (response->body.empty()) {
          observer.onError(failure(TavrineError::httpQuotePayloadIsEmpty()));
          return;
        }
        if (looksLikeWebPage(*response)) {
          observer.onError(failure(TavrineError::httpFailureWhileGettingQuote(
              "The service answered with a web page instead of a quote (status " + std::to_string(response->status) +
              ").")));
          return;
        }
        GengoQuoteResponseStatus envelope;
        try {
          envelope = decodeQuoteResponseStatus(response->body, sentIds);
        } catch (const std::exception& e) {
          observer.onError(failure(TavrineError::quoteResponseCannotBeDecoded(e.what())));
          return;
        }
        // Looked at before the response, so an error the service names is reported in its words
        // and not as an empty reply.
        if (envelope.errorInfo) {
          observer.onError(failure(TavrineError::quoteResponseContainsError(errorMessageAndCode(*envelope.errorInfo))));
          return;
        }
        if (!envelope.response) {
          observer.onError(failure(TavrineError::quoteResponseIsEmpty()));
          return;
        }
        // A parser of its own, since this handler does not hold the service and must not reach for
        // its members.
        GengoJobIdParserImpl parser;
        GengoQuoteResult result;
        try {
          // Throws when the prices name no currency or several; the catch below reports that like
          // a reply that could not be read.
          result = assembleQuoteResult(envelope.response->jobs, *plan, requestedTranslations, envelope, recorded, parser,
                                       *formatter);
        } catch (const std::exception& e) {
          observer.onError(failure(TavrineError::quoteResponseCannotBeDecoded(e.what())));
          return;
        }
        observer.onSuccess(result);
        },
        [observer](std::exception_ptr error) {
          // Reached when the chain itself fails, for example while the token is fetched. Answers
          // of the backend, refusals included, go to the handler above.
          observer.onError(failure(TavrineError::httpFailureWhileGettingQuote(describe(error))));
        });
  });
  // Moves planning and encoding to the scheduler along with the request. Without one they run on
  // the thread that subscribes.
  return d_.networkScheduler ? single.subscribeOn(d_.networkScheduler) : single;
}

CallBackUrlGeneratorImpl::CallBackUrlGeneratorImpl(std::function<std::string()> backendBase)
    : backendBase_(std::move(backendBase)) {}

// Unpacks the composite job id and passes its parts as separate query parameters, so whoever
// receives the callback need not parse the id.
std::string CallBackUrlGeneratorImpl::callbackUrl(const std::string& jobId) const {
  // Escapes the characters that have a meaning in a URL, plus '%' and the space, and keeps all
  // other bytes as they are. Without it an id such as "a&b=1" would start a new parameter; it
  // becomes "a%26b%3D1". The input is read once, so the '%' signs added here are not escaped
  // again.
  auto escape = [](const std::string& value) {
    std::string out;
    for (char c : value) {
      switch (c) {
        case ':': out += "%3A"; break;
        case '/': out += "%2F"; break;
        case '?': out += "%3F"; break;
        case '#': out += "%23"; break;
        case '[': out += "%5B"; break;
        case ']': out += "%5D"; break;
        case '@': out += "%40"; break;
        case '!': out += "%21"; break;
        case '$': out += "%24"; break;
        case '&': out += "%26"; break;
        case '\'': out += "%27"; break;
        case '(': out += "%28"; break;
        case ')': out += "%29"; break;
        case '*': out += "%2A"; break;
        case '+': out += "%2B"; break;
        case ',': out += "%2C"; break;
        case ';': out += "%3B"; break;
        case '=': out += "%3D"; break;
        case '%': out += "%25"; break;
        case ' ': out += "%20"; break;
        default: out.push_back(c);
      }
    }
    return out;
  };
  // Every id comes from the parser's own maker; a shorter one keeps what it has.
  const auto parts = parser_.parseJobId(jobId).value_or(GengoJobIdParts{});
  // Asked for on each call, so a changed backend address takes effect at once. Without the
  // function the URL is only a path.
  return (backendBase_ ? backendBase_() : std::string()) + "/api/translation_job_callback/v1/gengo?orgId=" +
         escape(parts.orgId) + "&projectId=" + escape(parts.projectId) + "&orderId=" + escape(parts.orderId) +
         "&keyId=" + escape(parts.keyId) + "&jobId=" + escape(parts.jobId) + "&localeId=" + escape(parts.localeId) +
         "&pluralForm=" + std::string(toRaw(parts.pluralForm));
}

// Builds a short job title: the start of the key's name, a space and the whole suffix. Name and
// suffix together take at most 16 characters unless the suffix alone is longer. "settings_title"
// with "pt-BR" keeps 16 - 5 = 11 characters of the name and gives "settings_ti pt-BR".
std::string jobSlug(const std::string& keyName, const std::string& suffix) {
  // Splits into characters as a reader sees them, so that cutting the name cannot separate a
  // letter from its combining accent or break an emoji apart.
  auto characters = [](const std::string& text) {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
      // If ICU offers no iterator, bytes stand in for characters, and a non-ASCII character then
      // counts more than once.
      for (char c : text) out.emplace_back(1, c);
      return out;
    }
    it->setText(u);
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
      std::string piece;
      u.tempSubStringBetween(start, end).toUTF8String(piece);
      out.push_back(std::move(piece));
    }
    return out;
  };
  const auto suffixLength = characters(suffix).size();
  const auto name = characters(keyName);
  // The lengths are unsigned, so the comparison has to come first: with a suffix of 20, 16 - 20
  // would wrap to a huge number and keep the whole name. From 16 on, nothing of the name is kept.
  const std::size_t keep = suffixLength >= 16 ? 0 : std::min(name.size(), 16 - suffixLength);
  std::string slug;
  for (std::size_t i = 0; i < keep; ++i) slug += name[i];
  return slug + " " + suffix;
}

// True when the backend refused the payment as not matching the price, so the order has to be
// quoted again. The distinction lies in the exception's type, which is why the pointer is rethrown
// and caught; a null pointer is no error and gives false.
bool submissionNeedsNewQuote(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const OrderPriceMoved&) {
    return true;
  } catch (...) {
    return false;
  }
}

// True when the backend said that keys of the order are already ordered. Both submitJobs and
// checkKeysFree raise this error.
bool submissionKeysTaken(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const OrderKeysTaken&) {
    return true;
  } catch (...) {
    return false;
  }
}

// True when the order was placed but its payment was not taken. Unlike other failed submissions,
// this one leaves an order with the service, so it must not be treated as if nothing had been
// sent.
bool submissionPlacedUnpaid(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const OrderPlacedUnpaid&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The answer of a service that has no check of its own: the keys count as free, and a conflict
// shows only on submission.
rx::Single<bool> GengoTranslationService::checkKeysFree(const OrderViewModel&, const KnownLanguage&) {
  return rx::Single<bool>::just(true);
}

// Failures of the transport, timeouts among them, are not in this list. The order may have been
// placed in those cases, so its payment cannot be taken as released. An error that is no
// TavrineError gives false for the same reason.
bool submissionReleasedPayment(const std::exception_ptr& error) {
  const auto e = castToTavrineError(error);
  if (!e) return false;
  const auto c = e->errorCase();
  return c == TavrineError::Case::notEnoughCreditsWithGengo || c == TavrineError::Case::orderResponseContainsError ||
         c == TavrineError::Case::unableToSubmitTranslationOrder;
}

GengoTranslationServiceImpl::GengoTranslationServiceImpl(ServiceClientDependencies dependencies,
                                                         std::shared_ptr<const CommentGenerator> comments,
                                                         std::shared_ptr<const CallBackUrlGenerator> callbacks,
                                                         const LanguageProvider& languages,
                                                         std::shared_ptr<const TavrineLogger> logger)
    : d_(std::move(dependencies)),
      comments_(std::move(comments)),
      callbacks_(std::move(callbacks)),
      languages_(languages),
      logger_(std::move(logger)) {}

std::string GengoTranslationServiceImpl::orderComment(const OrderViewModel& order) const {
  // A blank brief is dropped together with its line break, so the comment does not begin with an
  // empty line.
  std::string comment = isBlank(order.brief) ? std::string() : order.brief + "\n";
  comment += "If a translation request is not clear and you have any questions, we are unable to respond to your "
             "queries or comments at this time.";
  // One plural key is enough: the note on grouped jobs belongs to the comment of the whole order,
  // not to a single job.
  const bool plural = std::any_of(order.keySnapshots.begin(), order.keySnapshots.end(),
                                  [](const KeySnapshot& s) { return s.isPlural; });
  if (plural) comment += "\n" + comments_->groupedJobsComment();
  return comment;
}

// Makes one job for each job info in the order's parts, in the order of the maps. Languages
// without a usable mapping are logged and added to `leftOut`, which may be null. Clones, and jobs
// whose key has no snapshot, are passed over without a record, so the result can be shorter than
// the order or empty.
std::vector<GengoTranslationJob> GengoTranslationServiceImpl::convertOrderToTranslationJobs(
    const OrderViewModel& order, const KnownLanguage& baseProjectLanguage, std::vector<KnownLanguage>* leftOut) const {
  const std::string tier(toRaw(order.addons.empty() ? GengoTranslationQuality::standard : GengoTranslationQuality::pro));
  std::vector<GengoTranslationJob> jobs;
  std::int64_t position = 0;
  // Looked up once for all parts. If the source has no code, the test below fails for each part,
  // and every language ends up in `leftOut`.
  const auto source = mappedCode(order.languageMappings, baseProjectLanguage.localeId);
  for (const auto& [localeKey, part] : order.translationsByLanguage) {
    const auto target = mappedCode(order.languageMappings, part.language.localeId);
    if (!source || !target) {
      const std::string context = "gengo translation service is converting order to a gengo job";
      // The injected logger is used if there is one, otherwise the global function records the
      // same event.
      if (logger_) {
        logger_->logEvent(LogEvent::gengoLanguageMappingsAreInComplete, nullptr, context, kSubmissionFile,
                          "convertOrderToTranslationJobs(order:baseProjectLanguage:)", 247);
      } else {
        logEvent(LogEvent::gengoLanguageMappingsAreInComplete, nullptr, context, kSubmissionFile,
                 "convertOrderToTranslationJobs(order:baseProjectLanguage:)", 247);
      }
      if (leftOut) leftOut->push_back(part.language);
      continue;
    }
    if (part.cloneFrom) continue;  // receives a copy of another language's translations
    for (const auto& jobKeyAndInfo : part.jobInfos) {
      const auto& jobKey = jobKeyAndInfo.first;
      const auto& info = jobKeyAndInfo.second;
      // Uses the same sequence of fields as planQuoteJobs, and jobKey is the job number given
      // there. With unchanged ids this yields the id under which the job was priced.
      const std::string customData = jobIdParser_.makeJobId(
          {order.orgId, order.projectId, order.id, info.keyId, jobKey, part.language.localeId, info.pluralForm});
      // The text comes from the snapshot stored with the order, not from the live key, so later
      // edits of the key do not change what is sent.
      auto snapshot = std::find_if(order.keySnapshots.begin(), order.keySnapshots.end(),
                                   [&](const KeySnapshot& s) { return s.id == info.keyId; });
      if (snapshot == order.keySnapshots.end()) continue;
      GengoTranslationJob job;
      job.id = customData;
      job.callbackUrl = callbacks_->callbackUrl(customData);
      // Counted only after the checks above, so skipped jobs leave no gaps: the jobs sent are
      // numbered 1, 2, 3 and so on.
      job.position = ++position;
      const bool plural = snapshot->isPlural;
      // Every form of a plural key is translated from the "other" phrase. If that is absent or
      // blank, the plain base phrase is used so that the job is not sent without text.
      const std::string& phrase = plural && snapshot->basePhraseOther && !isBlank(*snapshot->basePhraseOther)
                                      ? *snapshot->basePhraseOther
                                      : snapshot->basePhrase;
      job.basePhrase = textConverter_.jobBody(phrase);
      std::string comment = isBlank(snapshot->description) ? std::string() : snapshot->description;
      if (plural) {
        // Within this block `target` is the language and hides the outer `target`, which is the
        // service's code for it.
        const KnownLanguage target = *languages_.languageForStoredLocaleId(info.localeId);
        // The line break only separates the key's description from the plural note; without a
        // description the note stands alone.
        if (!isBlank(comment)) comment += "\n";
        comment += comments_->pluralBundleComment(info.pluralForm, target.baseLanguage);
      }
      job.commentToTranslator = std::move(comment);
      std::string suffix = part.language.localeId;
      // Without the form, all jobs of a plural key in one language would have the same title.
      if (plural) suffix += "-" + std::string(toRaw(info.pluralForm));
      job.jobTitle = jobSlug(snapshot->key, suffix);
      job.sourceLangCode = *source;
      job.targetLangCode = *target;
      job.tier = tier;
      // A limit of zero or less means the key has none, and the field then stays unset.
      if (snapshot->charLimit > 0) job.maxNumberOfChars = snapshot->charLimit;
      jobs.push_back(std::move(job));
    }
  }
  return jobs;
}

// Runs when subscribed to: rebuilds the jobs from the order, posts them with the authorized
// payment, and on success hands back a copy of the order that carries the service's order id and
// cost. The order passed in is not changed.
rx::Single<GengoSubmission> GengoTranslationServiceImpl::submitJobs(const OrderViewModel& order,
                                                                    const KnownLanguage& baseProjectLanguage) {
  std::weak_ptr<GengoTranslationServiceImpl> weak = weak_from_this();
  return rx::Single<GengoSubmission>::create([weak, order, baseProjectLanguage](rx::SingleObserver<GengoSubmission> observer) {
    auto self = weak.lock();
    if (!self) return rx::Disposable();
    // Collected for the messages below and also returned with a success, so the caller can learn
    // that some languages were not sent.
    std::vector<KnownLanguage> leftOut;
    const auto jobs = self->convertOrderToTranslationJobs(order, baseProjectLanguage, &leftOut);
    if (jobs.empty()) {
      // Sending nothing would still be billed as an order; it is no submission.
      observer.onError(failure(TavrineError::unableToSubmitTranslationOrder(
          "No translation job could be made from the order. Languages left out: " + languageList(leftOut) + ".")));
      return rx::Disposable();
    }
    GengoTranslationJobCollection collection;
    for (const auto& job : jobs) collection.jobs.emplace(job.id, job);
    collection.comment = self->orderComment(order);
    std::string data;
    try {
      data = encodeJson(collection);
    } catch (const InvalidUtf8Error&) {
      observer.onError(failure(TavrineError::orderDataCannotBeConvertedToString()));
      return rx::Disposable();
    } catch (const std::exception& e) {
      observer.onError(failure(TavrineError::orderDataCannotBeEncoded(e.what())));
      return rx::Disposable();
    }
    // Like the body of a quote, with the payment id added. The backend can turn that payment down,
    // which arrives as one of the 402 refusals below.
    const std::string body = nlohmann::json{{"projectId", order.projectId},
                                            {"orderId", order.id},
                                            {"paymentId", order.authorizedPaymentId},
                                            {"data", data}}
                                 .dump();
    return relay(self->d_, kJobsPath, body)
        .subscribe([observer, order, leftOut](const Relayed& relayed) {
        // The order of these tests matters. The 402 refusals with a code of their own must come
        // before the plain 402, which would otherwise swallow them and lose the exception types
        // that the submission... functions look for. Taken keys are recognised by the code alone,
        // whatever the status.
        if (!relayed.response) {
          // The backend refused the payment (released, or never confirmed): pay again.
          if (relayed.refusedStatus == 402 && relayed.refusedCode == "paymentDoesNotMatchPrice")
            observer.onError(std::make_exception_ptr(
                OrderPriceMoved(TavrineError::unableToSubmitTranslationOrder(relayed.failure))));
          else if (relayed.refusedCode == "keysAlreadyOrdered")
            observer.onError(std::make_exception_ptr(
                OrderKeysTaken(TavrineError::unableToSubmitTranslationOrder(relayed.failure))));
          else if (relayed.refusedStatus == 402 && relayed.refusedCode == "orderPlacedUnpaid")
            observer.onError(std::make_exception_ptr(
                OrderPlacedUnpaid(TavrineError::unableToSubmitTranslationOrder(relayed.failure))));
          else if (relayed.refusedStatus == 402)
            observer.onError(failure(TavrineError::unableToSubmitTranslationOrder(relayed.failure)));
          else if (relayed.timedOut)
            // The backend may have placed it meanwhile; its Retry looks before it sends anything again.
            observer.onError(failure(TavrineError::httpFailureWhileSubmittingOrder(
                platform::strings::localized("order_placing_without_answer"))));
          else
            observer.onError(failure(TavrineError::httpFailureWhileSubmittingOrder(relayed.failure)));
          return;
        }
        const auto& response = relayed.response;
        // Reported as a failure of the transport and not as a refusal, because a server error does
        // not tell whether the order was placed.
        if (response->status >= 500) {
          observer.onError(failure(TavrineError::httpFailureWhileSubmittingOrder(
              "The service answered with status " + std::to_string(response->status) + ".")));
          return;
        }
        if (response->body.empty()) {
          observer.onError(failure(TavrineError::httpOrderPayloadIsEmpty()));
          return;
        }
        GengoTranslationResponseWStatus envelope;
        try {
          envelope = decodeTranslationResponseWStatus(response->body);
        } catch (const std::exception& e) {
          observer.onError(failure(TavrineError::orderResponseCannotBeDecoded(e.what())));
          return;
        }
        // Comes before the check for 300 and above, so that a 4xx reply with the service's own
        // error shows its message and code instead of a bare status.
        if (envelope.errorInfo) {
          // This code has an error case of its own, so that callers can recognise it without
          // reading the message.
          if (envelope.errorInfo->code == 2700) {
            observer.onError(failure(TavrineError::notEnoughCreditsWithGengo()));
          } else {
            observer.onError(failure(TavrineError::orderResponseContainsError(errorMessageAndCode(*envelope.errorInfo))));
          }
          return;
        }
        // Catches replies that decoded without an error although their status denies success; they
        // must not count as a placed order.
        if (response->status >= 300) {
          observer.onError(failure(TavrineError::httpFailureWhileSubmittingOrder(
              "The service answered with status " + std::to_string(response->status) + ".")));
          return;
        }
        if (!envelope.response) {
          observer.onError(failure(TavrineError::orderResponseIsEmpty()));
          return;
        }
        // A well-formed reply can still accept nothing. Treating it as a success would record an
        // order with no work behind it.
        if (envelope.response->jobCount <= 0) {
          observer.onError(failure(TavrineError::unableToSubmitTranslationOrder(
              "The service accepted no job of the order. Languages left out: " + languageList(leftOut) + ".")));
          return;
        }
        const Decimal cost = Decimal::parseOrZero(envelope.response->price);
        // Placed under a hold of the order's price in the order's currency,
        // which the service's answer names too; an answer naming none the
        // order takes changes nothing.
        const auto currency = orderCurrencyOf(envelope.response->currency).value_or(order.currency);
        observer.onSuccess(GengoSubmission{
            order.withServiceProviderOrder(std::to_string(envelope.response->orderId), cost, currency, cost), leftOut});
        },
        [observer](std::exception_ptr error) {
          // The chain itself broke, for example while the token was fetched. Since this becomes an
          // HTTP failure, submissionReleasedPayment does not count the payment as released.
          observer.onError(failure(TavrineError::httpFailureWhileSubmittingOrder(describe(error))));
        });
  });
}

// Asks before payment whether the backend already knows the order's keys as ordered, by posting
// the same jobs to the quote path, which places nothing. Only that one refusal is an error. Any
// other outcome gives true, so true means that no conflict was reported, not that the keys are
// proven free. The jobs are built at the call itself, not on subscription.
rx::Single<bool> GengoTranslationServiceImpl::checkKeysFree(const OrderViewModel& order,
                                                            const KnownLanguage& baseProjectLanguage) {
  GengoTranslationJobCollection collection;
  for (const auto& job : convertOrderToTranslationJobs(order, baseProjectLanguage)) collection.jobs.emplace(job.id, job);
  // With no jobs there is nothing to ask about; submitJobs reports the empty order with its
  // reason.
  if (collection.jobs.empty()) return rx::Single<bool>::just(true);
  std::string data;
  try {
    data = encodeJson(collection);
  } catch (const std::exception&) {
    return rx::Single<bool>::just(true);  // the submission says what is wrong with it
  }
  // No order id or payment id is sent, since this is a question about the jobs and not a
  // submission.
  const std::string body = nlohmann::json{{"projectId", order.projectId}, {"data", data}}.dump();
  // Captures a copy of the dependencies and the finished body, so the request works even if the
  // service is gone by the time someone subscribes.
  return rx::Single<bool>::create([d = d_, body](rx::SingleObserver<bool> observer) {
    return relay(d, kQuotePath, body)
        .subscribe(
            [observer](const Relayed& relayed) {
              // Every other failure, such as a missing sign-in or a timeout, falls to the success
              // branch: a check that could not be made must not block the order.
              if (!relayed.response && relayed.refusedCode == "keysAlreadyOrdered")
                observer.onError(std::make_exception_ptr(
                    OrderKeysTaken(TavrineError::unableToSubmitTranslationOrder(relayed.failure))));
              else
                observer.onSuccess(true);
            },
            [observer](std::exception_ptr) { observer.onSuccess(true); });
  });
}

}  // namespace tavrine
