#pragma once
// Builds the machine-translation services as the program uses them: every
// service gets new converters, parsers and a payload generator of its own;
// the network queue, scheduler, HTTP client and ID-token source are shared.

#include <memory>
#include <string>

#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/BuildConfig.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
class Scheduler;
}  // namespace platform::rx

namespace tavrine {

class BatchTranslateService;
class GoogleTranslateService;
class DeeplTranslateService;
class ChatGptTranslateService;
class IdTokenProvider;
class GoogleTranslatePayloadConverter;
class DeeplTranslatePayloadConverter;
class ChatGptTranslatePayloadConverter;

struct MachineTranslationEnvironment {
  std::shared_ptr<platform::rx::DispatchQueue> networkingQueue;  // "io.tavrine.queue.network"
  std::shared_ptr<platform::rx::Scheduler> networkScheduler;     // "io.tavrine.scheduler.network"
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<const IdTokenProvider> idTokenProvider;
  // The blank candidate values are made for this project and signed-in user.
  ProjectViewModel project;
  std::string userId;
};

// The payload converters of the three providers, each with new parts of its own;
// the batch service and the one-key services are built on these.
std::shared_ptr<GoogleTranslatePayloadConverter> makeGoogleTranslatePayloadConverter(
    const MachineTranslationEnvironment& environment);
std::shared_ptr<DeeplTranslatePayloadConverter> makeDeeplTranslatePayloadConverter(
    const MachineTranslationEnvironment& environment);
std::shared_ptr<ChatGptTranslatePayloadConverter> makeChatGptTranslatePayloadConverter(
    const MachineTranslationEnvironment& environment);

std::shared_ptr<BatchTranslateService> makeBatchTranslateService(const MachineTranslationEnvironment& environment);
std::shared_ptr<GoogleTranslateService> makeGoogleTranslateService(const MachineTranslationEnvironment& environment);
std::shared_ptr<DeeplTranslateService> makeDeeplTranslateService(const MachineTranslationEnvironment& environment);
// `buildConfig`: the configuration of this moment, which picks the headers.
std::shared_ptr<ChatGptTranslateService> makeChatGptTranslateService(const MachineTranslationEnvironment& environment,
                                                                      BuildConfig buildConfig);

}  // namespace tavrine
