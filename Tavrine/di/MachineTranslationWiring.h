#pragma once
// The machine translation's wiring, one for the factory
// (DIFactory::machineTranslation()): the batch translate screen, the progress
// screen of a running job and the results screen, the chained job creator and
// batch service the job runs on, the services' payload converters and the
// writer of the translated values (BatchTranslateBuilders.cpp). Every call
// builds new screens, adapters and services over the factory's shared providers.

#include <memory>

namespace tavrine {

class DIFactory;
class BatchResultViewController;
class BatchTranslateAdapter;
class BatchTranslateService;
class BatchTranslateViewController;
class ChainedBatchJobCreator;
class ChatGptTranslatePayloadConverter;
class DeeplTranslatePayloadConverter;
class GoogleTranslatePayloadConverter;
class ProgressAdapter;
class ProgressViewController;
class TranslationValueWriter;

class MachineTranslationWiring final {
 public:
  std::shared_ptr<BatchTranslateViewController> makeBatchTranslateViewController() const;
  std::shared_ptr<BatchTranslateAdapter> makeBatchTranslateAdapter() const;
  std::shared_ptr<ProgressViewController> makeProgressViewController() const;
  std::shared_ptr<ProgressAdapter> makeProgressAdapter() const;
  std::shared_ptr<BatchResultViewController> makeBatchResultViewController() const;
  std::shared_ptr<ChainedBatchJobCreator> makeChainedBatchJobCreator() const;
  // Its blank candidate values are made for the project and user selected when it is built.
  std::shared_ptr<BatchTranslateService> makeBatchTranslateService() const;
  std::shared_ptr<GoogleTranslatePayloadConverter> makeGoogleTranslatePayloadConverter() const;
  std::shared_ptr<DeeplTranslatePayloadConverter> makeDeeplTranslatePayloadConverter() const;
  std::shared_ptr<ChatGptTranslatePayloadConverter> makeChatGptTranslatePayloadConverter() const;
  std::shared_ptr<TranslationValueWriter> makeTranslationValueWriter() const;

 private:
  friend class DIFactory;
  explicit MachineTranslationWiring(const DIFactory& factory) : factory_(factory) {}
  // A weak hold on this wiring that locks its factory.
  std::weak_ptr<const MachineTranslationWiring> weakSelf() const;

  const DIFactory& factory_;
};

}  // namespace tavrine
