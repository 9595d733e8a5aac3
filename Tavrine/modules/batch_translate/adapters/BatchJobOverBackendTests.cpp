// A whole translate job against a local fake backend: the progress adapter,
// the chained batches, the batch translate service and the key store.

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/adapters/ProgressAdapter.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/modules/batch_translate/adapters/tests/KeyStoreFixture.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/BatchTranslateServiceImpl.h"
#include "Tavrine/modules/batch_translate/service/ServiceTestSupport.h"
#include "Tavrine/shared/DateFormatting.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/rx/RxError.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using nlohmann::json;
using Results = Cancelable<BatchTranslateResults>;
constexpr const char* kPath = "/api/batch_translate/v1";

class BackendPlainPercent : public PercentFormatter {
 public:
  // Whole percents in a form that does not depend on the locale: 12 of 13, about 0.923, gives
  // "92%".
  std::string format(double value) const override { return std::to_string(std::lround(value * 100)) + "%"; }
};

// Joins the real service, parsers and job creator to the fake server. The key store, the writer
// and the network scheduler come from KeyStoreFixture.
class BatchJobOverBackendTest : public test::KeyStoreFixture {
 protected:
  void SetUp() override {
    // The base goes first, because the creator below takes the fixture's networkScheduler.
    KeyStoreFixture::SetUp();
    auto queue = rx::DispatchQueue::serial("io.tavrine.queue.network.service");
    // The same serial queue goes in twice, bare and wrapped as a scheduler, so that work handed
    // over either way runs one piece after another.
    service = std::make_shared<BatchTranslateServiceImpl>(
        queue, rx::SerialDispatchQueueScheduler::make(queue), std::make_shared<platform::http::HttpClientImpl>(),
        std::make_shared<mt_testing::FixedIdToken>(),
        BatchTranslateServiceImpl::Parsers{std::make_shared<GoogleTranslateResponseParserImpl>(),
                                           std::make_shared<DeeplTranslateResponseParserImpl>(),
                                           std::make_shared<ChatGptTranslateResponseParserImpl>()},
        mt_testing::payloadGenerator(project));
    creator = std::make_shared<ChainedBatchJobCreatorImpl>(service, networkScheduler, std::make_shared<BackendPlainPercent>());
    creator->setDelayBetweenBatches(10);
  }

  // Answers every target with "<language code>:<key>", but for what `skip` names.
  static json answer(const BatchTranslateHttpRequest& body, const std::set<std::string>& skip,
                     const std::vector<std::string>& failing) {
    json translations = json::array(), failures = json::array();
    for (const auto& entry : body.requests) {
      // A failing key is named in `failures` alone. A skipped target is milder: its key stays in
      // `translations` with one target fewer.
      if (std::find(failing.begin(), failing.end(), entry.key) != failing.end()) {
        failures.push_back({{"key", entry.key}, {"errorCode", "E1"}, {"errorMessage", "quota"}});
        continue;
      }
      json targets = json::array();
      for (const auto& t : entry.translationTargets)
        if (!skip.contains(entry.key + "/" + t.id))
          targets.push_back({{"id", t.id}, {"languageCode", t.languageCode}, {"translatedText", t.languageCode + ":" + entry.key}});
      translations.push_back({{"key", entry.key}, {"sourceText", entry.sourceText},
                              {"sourceLanguageCode", entry.sourceLanguageCode}, {"translatedTargets", targets}});
    }
    return {{"translations", translations}, {"failures", failures}};
  }

  // Declared before backendSettings, which is built from it and must be destroyed before it.
  platform::http::test::FakeServer server;
  mt_testing::DevelopmentBackend backendSettings{server};
  ProjectViewModel project = mt_testing::project();
  std::shared_ptr<BatchTranslateServiceImpl> service;
  std::shared_ptr<ChainedBatchJobCreatorImpl> creator;
};

// Sends 13 keys through one job and disturbs three of them: k0 is edited by hand while the job
// runs, k5 lacks one language in its answer, and k12 is refused. The counts and the stored keys
// then show that a disturbance stays with its own key and language.
TEST_F(BatchJobOverBackendTest, TranslatesAndWritesBackOnlyWhatCameBack) {
  std::vector<TranslationKeyViewModel> keys;
  for (int i = 0; i < 13; ++i) {
    auto k = mt_testing::key("k" + std::to_string(i), "Hello " + std::to_string(i));
    // Stored under the project's id, since the checks at the end look the keys up by it.
    k.projectId = project.id;
    store(k);
    keys.push_back(k);
  }

  // Guards `bodies`, which the server's handler fills while the test waits for the result.
  std::mutex mutex;
  std::vector<BatchTranslateHttpRequest> bodies;
  server.onRequest("POST", kPath, [&](const platform::http::test::RecordedRequest& request) {
    auto body = platform::parseJson(request.body).get<BatchTranslateHttpRequest>();
    std::size_t batch;
    {
      std::lock_guard lock(mutex);
      bodies.push_back(body);
      // Taken under the same lock as the push, so two requests cannot get the same number. The
      // first request is batch 1.
      batch = bodies.size();
    }
    if (batch == 2) {
      // While the second batch is out, someone fills in k0's French by hand
      // and edits its description; k0 was answered in the first batch.
      auto edited = keys[0];
      edited.description = "edited meanwhile";
      edited.translationValues["fr|~|one"] = mt_testing::value("fr", PluralForm::one, "Salut, par une personne");
      // Stored before the second answer is sent, so the job is still unfinished when k0 changes.
      store(edited);
    }
    // k5 gets no German back; k12 fails as a whole.
    return platform::http::test::CannedResponse{200, answer(body, {"k5/de|~|one"}, {"k12"}).dump()};
  });

  auto adapter = std::make_shared<ProgressAdapter>(
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic")),
      networkScheduler, std::make_shared<test::FixedSettings>(project), std::make_shared<test::FixedPermissions>(),
      creator, writer, std::make_shared<BackendPlainPercent>());
  BatchTranslationRequest job;
  job.keys = keys;
  job.inScopeLanguages = {mt_testing::lang("fr"), mt_testing::lang("de")};
  job.projectSettings = project;
  // Set before bindRelays, after which the test does nothing more to start the job.
  adapter->formBatchTranslationRequest = job;

  std::promise<std::pair<std::optional<Results>, std::exception_ptr>> done;
  // A promise takes one value and throws on a second, so the result and the error handler share
  // this flag: whichever comes first decides.
  auto once = std::make_shared<std::once_flag>();
  // Declared after the promise and the flag that the handlers refer to, so the subscriptions are
  // disposed of before those two are destroyed.
  rx::DisposeBag bag;
  adapter->batchJobResultsRelay.asObservable()
      .subscribe([&](const Results& r) { std::call_once(*once, [&] { done.set_value({r, nullptr}); }); })
      .disposed(bag);
  adapter->errorAlerts.asObservable()
      .subscribe([&](std::exception_ptr e) { std::call_once(*once, [&] { done.set_value({std::nullopt, e}); }); })
      .disposed(bag);
  adapter->bindRelays();
  auto future = done.get_future();
  // On a timeout the test ends here; get() would otherwise block without limit.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto [results, error] = future.get();
  ASSERT_TRUE(results && results->payload) << rx::errorMessage(error);

  // Two batches, each carrying the signed-in user's token.
  ASSERT_EQ(server.requestCount(), 2u);
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.path, kPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
    EXPECT_TRUE(mt_testing::isValidProof(request.header("Api-Key").value_or("")));
  }
  // 13 keys make one batch of 12 and one of 1. The request count asserted above comes first
  // because both elements are indexed here.
  EXPECT_EQ(bodies[0].requests.size(), 12u);
  EXPECT_EQ(bodies[1].requests.size(), 1u);

  const auto& r = *results->payload;
  // 12 keys answered with two languages each, less k5's German and k0's French.
  EXPECT_EQ(r.numberOfTranslationsPerformed, 22);
  // This is k12, counted once as a key and not once per language. k5's missing German appears
  // neither here nor among the translations performed.
  EXPECT_EQ(r.numberOfTranslationsFailed, 1);
  EXPECT_EQ(r.numberOfTranslationsEditedMeanwhile, 1);
  // An assertion that stops the test, as the next line reads element 0.
  ASSERT_EQ(r.allFailedKeys.size(), 1u);
  EXPECT_EQ(r.allFailedKeys[0].key.id, "k12");

  auto k0 = stored("k0", project.id);
  EXPECT_EQ(k0->description, "edited meanwhile");
  EXPECT_EQ(k0->translations.at("fr|~|one").phrase, "Salut, par une personne");
  // 0 stays on the value typed by hand; the German that the job wrote next to it carries 1. The
  // edit protects the language it touched, not the whole key.
  EXPECT_EQ(k0->translations.at("fr|~|one").providedBy, 0);
  EXPECT_EQ(k0->translations.at("de|~|one").phrase, "de:k0");
  EXPECT_EQ(k0->translations.at("de|~|one").providedBy, 1);

  auto k5 = stored("k5", project.id);
  EXPECT_EQ(k5->translations.at("fr|~|one").phrase, "fr:k5");
  EXPECT_FALSE(k5->translations.contains("de|~|one"));  // nothing came back: nothing written
  auto k12 = stored("k12", project.id);
  EXPECT_FALSE(k12->translations.contains("fr|~|one"));
  // An unchanged date shows that the refused key was not written at all, not even with its old
  // values.
  EXPECT_EQ(k12->modifiedDate, keys[12].modifiedDate);
}

}  // namespace
}  // namespace tavrine
