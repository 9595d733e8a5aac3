// Two members edit one key at the same time, each in an editor of their own
// on a machine of their own, on one backend: neither edit is lost.
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/modules/keyeditor/KeyEditMerge.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/TestSupport.h"

namespace tavrine::keyeditor_test::shared {
namespace {

namespace docdb = platform::docdb;

// One member's machine: a database client with its own cache and a key provider over it.
struct Machine {
  std::shared_ptr<docdb::Database> db;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<TranslationKeyProvider2> keys;

  Machine(const std::filesystem::path& cache, std::shared_ptr<docdb::EmbeddedBackend> backend) {
    db = docdb::Database::open({cache, std::move(backend)});
    ref = std::make_shared<FirestoreReference>(db);
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 2);
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(network);
    d.reference = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    d.logger = std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>());
    keys = std::make_shared<TranslationKeyProvider2>(d);
  }

  // Saves, and waits until the server has the write.
  void save(const TranslationKeyViewModel& key) {
    test::await(keys->save(key));
    std::promise<void> done;
    db->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  // The key as the server holds it now, as the key list would hand it to the editor.
  TranslationKeyViewModel serverKey(const std::string& id) {
    std::promise<docdb::Map> done;
    ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "p1", id)
        .getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
          done.set_value(s.exists() ? s.data() : docdb::Map{});
        });
    KeyConversionContext context;
    context.languageProvider = &LanguageProviderImpl::shared();
    return TranslationKeyDbModel::initFromDictionary(done.get_future().get()).toViewModel(context);
  }
};

struct SharedKeyTest : KeyEditorFixture {
  std::filesystem::path dir = tavrine::test::makeTempDir("shared-key");
  std::shared_ptr<docdb::EmbeddedBackend> backend = docdb::EmbeddedBackend::open(dir / "backend");

  struct Editor {
    std::shared_ptr<UpdateTranslationKeyAdapter> adapter;
    std::vector<TranslationKeyViewModel> reported;
    // The version each report's edit started from.
    std::vector<TranslationKeyViewModel> baselines;
  };
  std::unique_ptr<Editor> openEditor(const TranslationKeyViewModel& key) {
    auto editor = std::make_unique<Editor>();
    editor->adapter = std::make_shared<UpdateTranslationKeyAdapter>(services());
    editor->adapter->setWorkflow(ViewWorkflow::createEntity);
    editor->adapter->entityModificationSubject.asObservable().subscribe(
        [e = editor.get()](const EntityPayload& p) {
          e->reported.push_back(*p.first<TranslationKeyViewModel>());
          if (p.data.size() > 1) e->baselines.push_back(*p.data[1].as<TranslationKeyViewModel>());
        });
    editor->adapter->setDataSource(std::make_shared<platform::ui::DiffableDataSource>());
    editor->adapter->configureBindings();
    editor->adapter->replayableDataRegisterRelay.onNext(LastSelectedKey{key, false});
    run();
    return editor;
  }
  void type(UpdateTranslationKeyAdapter& adapter, const std::string& id, const std::string& text) {
    TranslationValueViewModel value;
    for (const auto& v : adapter.formFields().formAddtnlTranslations)
      if (v.id() == id) value = v;
    const auto state = adapter.translationAndItsState(value).state;
    adapter.didBeginEditingTranslation("greeting", value, state);
    adapter.didChangeTranslation("greeting", value, state, text, false);
    run();
  }
  static std::string text(const TranslationKeyViewModel& key, const char* language) {
    for (const auto& [id, v] : key.translationValues)
      if (v.localeId == language) return v.phrase.string;
    return "<none>";
  }
};

TEST_F(SharedKeyTest, BothMembersEditsSurvive) {
  Machine anna(dir / "anna", backend), ben(dir / "ben", backend);
  anna.save(greetingKey());
  const auto stored = ben.serverKey("greeting");
  ASSERT_EQ(text(stored, "fr"), "Bonjour");

  auto annasEditor = openEditor(stored);
  auto bensEditor = openEditor(stored);
  type(*annasEditor->adapter, "fr|~|one", "Salut");
  type(*bensEditor->adapter, "de|~|one", "Servus");

  // Anna leaves first; her editor reports, her machine saves.
  ASSERT_TRUE(annasEditor->adapter->emitChangesIfModified(true));
  anna.save(annasEditor->reported.at(0));

  // Ben's key list brings him Anna's version while his form holds his edit.
  bensEditor->adapter->replayableDataRegisterRelay.onNext(LastSelectedKey{ben.serverKey("greeting"), false});
  run();
  ASSERT_EQ(bensEditor->reported.size(), 1u) << "his edit is reported on top of hers at once";
  ben.save(bensEditor->reported.at(0));
  EXPECT_EQ(text(bensEditor->adapter->buildKey(false), "fr"), "Salut") << "his form shows her edit";
  EXPECT_FALSE(bensEditor->adapter->emitChangesIfModified(true)) << "nothing left to report";

  const auto final = anna.serverKey("greeting");
  EXPECT_EQ(text(final, "fr"), "Salut");
  EXPECT_EQ(text(final, "de"), "Servus");
  EXPECT_EQ(text(final, "en"), "Hello");
}

// Ben's open editor follows Anna's saves; the value Ben is in keeps his text,
// and Anna's text of it waits beside it for him to take or keep his own.
TEST_F(SharedKeyTest, AnOpenEditorFollowsAColleaguesSaveAndNeverOverwritesTheValueBeingTyped) {
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "takes hers" : "keeps his");
    Machine anna(dir / (take ? "anna-t" : "anna-k"), backend), ben(dir / (take ? "ben-t" : "ben-k"), backend);
    auto key = greetingKey();
    key.id = take ? "greeting" : "greeting2";
    anna.save(key);
    auto bensEditor = openEditor(ben.serverKey(key.id));
    auto& adapter = *bensEditor->adapter;
    // Ben is in German, typing; and in French he has typed nothing yet.
    TranslationValueViewModel german;
    for (const auto& v : adapter.formFields().formAddtnlTranslations)
      if (v.id() == "de|~|one") german = v;
    const auto state = adapter.translationAndItsState(german).state;
    adapter.didBeginEditingTranslation(key.id, german, state);
    adapter.didChangeTranslation(key.id, german, state, std::string("Servus"), false);
    run();

    auto hers = anna.serverKey(key.id);
    for (const auto& [id, text] : {std::pair<std::string, std::string>{"fr|~|one", "Salut"},
                                   std::pair<std::string, std::string>{"de|~|one", "Grüß dich"}}) {
      auto v = hers.translationValues.at(id);
      v.phrase = AttributedText(text);
      hers.translationValues.insert_or_assign(id, v);
    }
    anna.save(hers);
    adapter.storedVersionRelay.accept(ben.serverKey(key.id));
    run();
    EXPECT_EQ(text(adapter.buildKey(false), "fr"), "Salut") << "her change shows at once";
    EXPECT_EQ(text(adapter.buildKey(false), "de"), "Servus") << "his typing is never overwritten";
    ASSERT_TRUE(adapter.colleagueChange(key.id, "de|~|one"));
    EXPECT_EQ(adapter.colleagueChange(key.id, "de|~|one")->text, "Grüß dich");
    EXPECT_TRUE(bensEditor->reported.empty()) << "nothing saved over hers before he chose";
    // He types on and leaves the field: his German stays on his machine while the question is open.
    adapter.didChangeTranslation(key.id, german, state, std::string("Servus!"), false);
    run();
    adapter.didFinishEditingTranslation(key.id, german, state);
    run();
    for (const auto& reported : bensEditor->reported) {
      EXPECT_NE(text(reported, "de"), "Servus!") << "not reported before he chose";
      ben.save(reported);
    }
    EXPECT_EQ(text(anna.serverKey(key.id), "de"), "Grüß dich") << "hers stands meanwhile";
    EXPECT_EQ(text(adapter.buildKey(false), "de"), "Servus!");

    adapter.resolveColleagueChange(key.id, "de|~|one", take);
    run();
    EXPECT_EQ(adapter.colleagueChange(key.id, "de|~|one"), std::nullopt);
    EXPECT_EQ(text(adapter.buildKey(false), "de"), take ? "Grüß dich" : "Servus!");
    adapter.emitChangesIfModified(true);
    for (const auto& reported : bensEditor->reported) ben.save(reported);
    const auto final = anna.serverKey(key.id);
    EXPECT_EQ(text(final, "de"), take ? "Grüß dich" : "Servus!");
    EXPECT_EQ(text(final, "fr"), "Salut");
  }
}

TEST_F(SharedKeyTest, EditsOfOtherFieldsSavedBlindlyAtTheSameTimeBothSurvive) {
  Machine anna(dir / "anna", backend), ben(dir / "ben", backend);
  anna.save(greetingKey());
  const auto stored = ben.serverKey("greeting");
  auto annasEditor = openEditor(stored);
  auto bensEditor = openEditor(stored);
  type(*annasEditor->adapter, "fr|~|one", "Salut");
  type(*bensEditor->adapter, "de|~|one", "Servus");
  bensEditor->adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled),
                                           "Shown on start", false);
  run();

  // Both leave before either machine has seen the other's save.
  ASSERT_TRUE(annasEditor->adapter->emitChangesIfModified(true));
  ASSERT_TRUE(bensEditor->adapter->emitChangesIfModified(true));
  ASSERT_EQ(annasEditor->baselines.size(), 1u) << "each report says what its edit started from";
  EXPECT_EQ(annasEditor->baselines[0], stored);
  anna.keys->expectEdit(annasEditor->reported[0], annasEditor->baselines[0]);
  ben.keys->expectEdit(bensEditor->reported[0], bensEditor->baselines[0]);
  anna.save(annasEditor->reported[0]);
  ben.save(bensEditor->reported[0]);

  const auto final = anna.serverKey("greeting");
  EXPECT_EQ(text(final, "fr"), "Salut") << "Ben's write left Anna's value alone";
  EXPECT_EQ(text(final, "de"), "Servus");
  EXPECT_EQ(text(final, "en"), "Hello");
  EXPECT_EQ(final.description.string, "Shown on start");

  // Without a registered baseline a save still writes the whole key.
  auto whole = final;
  whole.translationValues.erase("de|~|one");
  ben.save(whole);
  EXPECT_EQ(text(ben.serverKey("greeting"), "de"), "<none>");
}

TEST_F(SharedKeyTest, ARejectedSaveIsReportedAgain) {
  auto editor = openEditor(greetingKey());
  type(*editor->adapter, "fr|~|one", "Salut");
  ASSERT_TRUE(editor->adapter->emitChangesIfModified(false));
  EXPECT_FALSE(editor->adapter->emitChangesIfModified(false));
  editor->adapter->didFailToSave(editor->reported.at(0));
  ASSERT_TRUE(editor->adapter->emitChangesIfModified(true)) << "the edit was not lost";
  EXPECT_EQ(text(editor->reported.at(1), "fr"), "Salut");
}

// Ben may no longer write French: the server refuses his saved "Salut" and
// his store rolls it back. The provider says so; his editor then shows the
// stored French again, though his cursor is in it, and reports it no more,
// while his German typed since goes out.
TEST_F(SharedKeyTest, ASaveTheServerRefusedLeavesTheEditorAndIsNotSentAgain) {
  Machine anna(dir / "anna", backend), ben(dir / "ben", backend);
  anna.save(greetingKey());
  auto editor = openEditor(ben.serverKey("greeting"));
  auto& adapter = *editor->adapter;
  std::mutex mu;
  std::vector<RefusedKeySave> refused;
  auto listening = ben.keys->savesRefused().subscribe([&](const RefusedKeySave& r) {
    std::lock_guard lock(mu);
    refused.push_back(r);
  });

  type(adapter, "fr|~|one", "Salut");
  ASSERT_TRUE(adapter.emitChangesIfModified(false));
  backend->setRejectWrites(true);
  ben.keys->expectEdit(editor->reported.at(0), editor->baselines.at(0));
  ben.save(editor->reported.at(0));
  backend->setRejectWrites(false);
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].projectId, "p1");
    EXPECT_EQ(refused[0].keyId, "greeting");
    // What was refused, for its writer to take: the French alone, by its language's name.
    EXPECT_EQ(refused[0].keyName, "greeting");
    EXPECT_FALSE(refused[0].reason.empty());
    ASSERT_EQ(refused[0].values.size(), 1u);
    EXPECT_EQ(refused[0].values[0].valueId, "fr|~|one");
    EXPECT_EQ(refused[0].values[0].text, "Salut");
    EXPECT_NE(refused[0].values[0].language.find("French"), std::string::npos) << refused[0].values[0].language;
  }
  type(adapter, "de|~|one", "Servus");
  TranslationValueViewModel french;
  for (const auto& v : adapter.formFields().formAddtnlTranslations)
    if (v.id() == "fr|~|one") french = v;
  adapter.didBeginEditingTranslation("greeting", french, adapter.translationAndItsState(french).state);
  run();

  const auto stored = ben.serverKey("greeting");
  ASSERT_EQ(text(stored, "fr"), "Bonjour");
  adapter.refusedSaveUndoneRelay.accept(stored);
  run();
  EXPECT_EQ(text(adapter.buildKey(false), "fr"), "Bonjour") << "the refused text left the value under the cursor";
  EXPECT_EQ(adapter.colleagueChange("greeting", "fr|~|one"), std::nullopt) << "the store's text is no colleague's";
  EXPECT_EQ(text(adapter.buildKey(false), "de"), "Servus") << "what was typed since stays";
  EXPECT_EQ(editor->reported.size(), 1u) << "nothing goes out at once";
  ASSERT_TRUE(adapter.emitChangesIfModified(false));
  ASSERT_EQ(editor->reported.size(), 2u);
  EXPECT_EQ(text(editor->reported.at(1), "fr"), "Bonjour") << "only the German goes out";
  ben.keys->expectEdit(editor->reported.at(1), editor->baselines.at(1));
  ben.save(editor->reported.at(1));
  EXPECT_FALSE(adapter.emitChangesIfModified(true)) << "nothing left to send";
  const auto final = anna.serverKey("greeting");
  EXPECT_EQ(text(final, "fr"), "Bonjour");
  EXPECT_EQ(text(final, "de"), "Servus");
  listening.dispose();
}

// Ben types French; then French is no longer his to see (his languages narrowed, or
// he was removed) and the key's form comes again without it: what he typed is still
// told as his, with its language, for the notice that keeps it to copy.
TEST_F(SharedKeyTest, TextTypedInAValueTheFormNoLongerShowsIsStillTheUsers) {
  auto editor = openEditor(greetingKey());
  auto& adapter = *editor->adapter;
  type(adapter, "fr|~|one", "Salut");
  auto narrowed = project();
  narrowed.additionalLanguages = {language("de")};
  adapter.setContext(narrowed, OrganizationViewModel{}, user("u1"));
  adapter.replayableDataRegisterRelay.onNext(LastSelectedKey{greetingKey(), false});
  run();
  for (const auto& v : adapter.formFields().formAddtnlTranslations) ASSERT_NE(v.id(), "fr|~|one") << "French is gone";
  const auto typed = adapter.typedSinceLoaded();
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].keyName, "greeting");
  EXPECT_EQ(typed[0].text, "Salut");
  EXPECT_NE(typed[0].language.find("French"), std::string::npos) << typed[0].language;
  // Another key: nothing of it is told any more.
  auto other = greetingKey();
  other.id = "farewell";
  other.key = AttributedText("farewell");
  adapter.replayableDataRegisterRelay.onNext(LastSelectedKey{other, false});
  run();
  EXPECT_TRUE(adapter.typedSinceLoaded().empty());
}

// The merge on its own: the member's changes over the newer version, nothing else.
TEST(KeyEditMerge, TheMembersChangesWinAndTheRestIsNewer) {
  const auto loaded = greetingKey();
  auto edited = loaded;
  edited.translationValues.at("fr|~|one").phrase = AttributedText("Salut");
  edited.translationValues.erase("de|~|one");
  edited.description = AttributedText("Shown on start");
  auto newer = loaded;
  newer.translationValues.at("en|~|one").phrase = AttributedText("Hello!");
  newer.translationValues.at("de|~|one").phrase = AttributedText("Servus");
  newer.charLimit = 20;
  newer.translationValues.at("fr|~|one").phrase = AttributedText("Coucou");

  const auto merged = mergeKeyEdits(loaded, edited, newer);
  EXPECT_EQ(merged.translationValues.at("fr|~|one").phrase.string, "Salut") << "the member's own edit wins";
  EXPECT_FALSE(merged.translationValues.count("de|~|one")) << "a value the member removed stays removed";
  EXPECT_EQ(merged.translationValues.at("en|~|one").phrase.string, "Hello!");
  EXPECT_EQ(merged.charLimit, 20);
  EXPECT_EQ(merged.description.string, "Shown on start");
  EXPECT_EQ(mergeKeyEdits(loaded, loaded, newer), newer) << "no edits: the newer version as it is";
}

}  // namespace
}  // namespace tavrine::keyeditor_test::shared
