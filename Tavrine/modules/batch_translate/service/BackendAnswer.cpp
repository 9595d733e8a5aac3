/*
 * Turns a finished backend exchange into a typed answer or throws an error of the given provider.
 * An exchange without a response becomes the network error, and a response whose body cannot be
 * read becomes the parsing error.
 */
#include "Tavrine/modules/batch_translate/service/BackendAnswer.h"

#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/ProviderErrors.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "platform/strings/Strings.h"

namespace tavrine {

template <class Answer>
Answer decodeAnswer(const BackendExchange& exchange, MachineTranslationProvider provider) {
  if (!exchange.response) {
    // No answer at all (offline, the server down): said in plain words, not as the connection's error.
    const auto http = platform::http::asHttpError(exchange.error);
    // An HTTP error that carries a response, such as a 503, keeps its own failure text.
    const bool unanswered = http && !http->response() &&
                            (http->kind() == platform::http::HttpErrorKind::transport ||
                             http->kind() == platform::http::HttpErrorKind::timeout);
    throw networkError(provider, unanswered ? platform::strings::localized("batch_translate_unreachable")
                                            : failureText(exchange.error));
  }
  try {
    // Parsing and decoding share the try, so an empty body and a missing field both end as the
    // parsing error.
    return platform::parseJson(exchange.response->body).get<Answer>();
  } catch (const std::exception& e) {
    throw parsingError(provider, e.what());
  }
}

// The template's body lives here, so another Answer type needs its own instantiation to link.
template TranslateHttpResponse decodeAnswer(const BackendExchange&, MachineTranslationProvider);
template BatchTranslateHttpResponse decodeAnswer(const BackendExchange&, MachineTranslationProvider);

}  // namespace tavrine
