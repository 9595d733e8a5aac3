#include "Tavrine/modules/batch_translate/service/BackendAnswer.h"

#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/ProviderErrors.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

template <class Answer>
Answer decodeAnswer(const BackendExchange& exchange, MachineTranslationProvider provider) {
  if (!exchange.response) throw networkError(provider, failureText(exchange.error));
  try {
    return platform::parseJson(exchange.response->body).get<Answer>();
  } catch (const std::exception& e) {
    throw parsingError(provider, e.what());
  }
}

template TranslateHttpResponse decodeAnswer(const BackendExchange&, MachineTranslationProvider);
template BatchTranslateHttpResponse decodeAnswer(const BackendExchange&, MachineTranslationProvider);

}  // namespace tavrine
