/*
 * Picks the matching TavrineError for a provider and a kind of failure. The four functions share
 * one shape: Google and DeepL return from inside the switch, ChatGPT leaves it for the return at
 * the end.
 */
#include "Tavrine/modules/batch_translate/service/ProviderErrors.h"

namespace tavrine {

using P = MachineTranslationProvider;

TavrineError networkError(P provider, std::string info) {
  switch (provider) {
    case P::google: return TavrineError::googleTranslateNetworkError(std::move(info));
    case P::deepl: return TavrineError::deeplTranslateNetworkError(std::move(info));
    // Leaving the switch gives the function a return on each path. With no default label, a
    // compiler can still warn when a new enumerator is not handled.
    case P::chatgpt: break;
  }
  return TavrineError::chatGptTranslateNetworkError(std::move(info));
}

TavrineError parsingError(P provider, std::string info) {
  switch (provider) {
    case P::google: return TavrineError::googleTranslateParsingError(std::move(info));
    case P::deepl: return TavrineError::deeplTranslateParsingError(std::move(info));
    case P::chatgpt: break;
  }
  return TavrineError::chatGptTranslateParsingError(std::move(info));
}

TavrineError baseLanguageNotSupported(P provider) {
  switch (provider) {
    // Google's case has no provider in its name, here and in the text error of its prepare().
    case P::google: return TavrineError::baseProjectLanguageNotSupported();
    case P::deepl: return TavrineError::deeplBaseProjectLanguageNotSupported();
    case P::chatgpt: break;
  }
  return TavrineError::chatGptBaseProjectLanguageNotSupported();
}

TavrineError preparingData(P provider) {
  switch (provider) {
    case P::google: return TavrineError::preparingDataForGoogleTranslate();
    case P::deepl: return TavrineError::preparingDataForDeeplTranslate();
    case P::chatgpt: break;
  }
  return TavrineError::preparingDataForChatGptTranslate();
}

}  // namespace tavrine
