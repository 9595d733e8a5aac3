/*
 * Wires up the batch service and the three one-key services from a MachineTranslationEnvironment.
 * Two local helpers gather what the providers have in common: the parts of a payload converter,
 * and the network parts of a one-key service. The payload converters are built by the same
 * functions for both kinds of service, so batch and one-key translation prepare their texts by the
 * same rules. Nothing is cached, so two calls give two separate services.
 */
#include "Tavrine/modules/batch_translate/service/MachineTranslationFactory.h"

#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/service/BatchTranslateServiceImpl.h"
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "Tavrine/translations/detection/HtmlTagDetectorImpl.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {

namespace {

// The project and user go into the generator here, when the converter is built, while a one-key
// service is handed a project again with each translate call. The environment therefore has to
// describe the project that will be translated.
PayloadConverterParts converterParts(const MachineTranslationEnvironment& e) {
  return {std::make_shared<EmptyTranslationsGeneratorImpl>(e.project, e.userId),
          std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(),
                                                std::make_shared<CountryAssociationImpl>()),
          std::make_shared<HtmlTagDetectorImpl>(HtmlTagDetectorImpl::translationPayloadHtmlTagRegex)};
}

// The braces fill SingleKeyServiceParts by position, so this order must follow the struct's
// fields, with the parser last.
SingleKeyServiceParts serviceParts(const MachineTranslationEnvironment& e,
                                   std::shared_ptr<const TranslateResponseParser> parser) {
  return {e.networkingQueue, e.networkScheduler, e.httpClient, e.idTokenProvider, std::move(parser)};
}

}  // namespace

std::shared_ptr<GoogleTranslatePayloadConverter> makeGoogleTranslatePayloadConverter(
    const MachineTranslationEnvironment& e) {
  return std::make_shared<GoogleTranslatePayloadConverterImpl>(converterParts(e),
                                                               std::make_shared<GoogleLanguageConverterImpl>());
}

std::shared_ptr<DeeplTranslatePayloadConverter> makeDeeplTranslatePayloadConverter(
    const MachineTranslationEnvironment& e) {
  return std::make_shared<DeeplTranslatePayloadConverterImpl>(converterParts(e),
                                                              std::make_shared<DeeplLanguageConverterImpl>());
}

std::shared_ptr<ChatGptTranslatePayloadConverter> makeChatGptTranslatePayloadConverter(
    const MachineTranslationEnvironment& e) {
  return std::make_shared<ChatGptTranslatePayloadConverterImpl>(converterParts(e));
}

std::shared_ptr<BatchTranslateService> makeBatchTranslateService(const MachineTranslationEnvironment& e) {
  // One batch service covers all three providers, so its generator needs a payload converter and a
  // base-phrase converter for each of them.
  auto generator = std::make_shared<BatchTranslatePayloadGeneratorImpl>(
      makeGoogleTranslatePayloadConverter(e),
      makeDeeplTranslatePayloadConverter(e),
      makeChatGptTranslatePayloadConverter(e),
      std::make_shared<GoogleBasePhraseConverterImpl>(), std::make_shared<DeeplBasePhraseConverterImpl>(),
      std::make_shared<ChatGptBasePhraseConverterImpl>());
  return std::make_shared<BatchTranslateServiceImpl>(
      e.networkingQueue, e.networkScheduler, e.httpClient, e.idTokenProvider,
      BatchTranslateServiceImpl::Parsers{std::make_shared<GoogleTranslateResponseParserImpl>(),
                                         std::make_shared<DeeplTranslateResponseParserImpl>(),
                                         std::make_shared<ChatGptTranslateResponseParserImpl>()},
      std::move(generator));
}

std::shared_ptr<GoogleTranslateService> makeGoogleTranslateService(const MachineTranslationEnvironment& e) {
  // The service must be owned by a shared_ptr: run() relies on weak_from_this(), which is empty
  // for an object on the stack or in a unique_ptr, and a request would then end in jobCanceled.
  // The same holds for the DeepL and ChatGPT services below.
  return std::make_shared<GoogleTranslateServiceImpl>(
      serviceParts(e, std::make_shared<GoogleTranslateResponseParserImpl>()),
      makeGoogleTranslatePayloadConverter(e),
      std::make_shared<GoogleBasePhraseConverterImpl>());
}

std::shared_ptr<DeeplTranslateService> makeDeeplTranslateService(const MachineTranslationEnvironment& e) {
  return std::make_shared<DeeplTranslateServiceImpl>(
      serviceParts(e, std::make_shared<DeeplTranslateResponseParserImpl>()),
      makeDeeplTranslatePayloadConverter(e),
      std::make_shared<DeeplBasePhraseConverterImpl>());
}

std::shared_ptr<ChatGptTranslateService> makeChatGptTranslateService(const MachineTranslationEnvironment& e,
                                                                      BuildConfig buildConfig) {
  // The service keeps this buildConfig, so its choice of headers stays the same even if
  // BuildConfig::current() changes later.
  return std::make_shared<ChatGptTranslateServiceImpl>(
      serviceParts(e, std::make_shared<ChatGptTranslateResponseParserImpl>()),
      makeChatGptTranslatePayloadConverter(e),
      std::make_shared<ChatGptBasePhraseConverterImpl>(), buildConfig);
}

}  // namespace tavrine
