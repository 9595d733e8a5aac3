/*
 * Drives the batch translate adapter on real serial queues and checks the rows it builds, the
 * events it publishes and the keys it saves. A relay stands in for the project's keys, and
 * recorders copy what the adapter publishes into one mutex-guarded record. A test first adjusts
 * the project, then calls start, which builds the adapter, subscribes the recorders and waits for
 * the first reload. After that it acts through the row delegates, lets the queues drain and
 * compares rows, record and adapter state. One plain test covers the section layout table and
 * needs none of this.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "Tavrine/modules/batch_translate/adapters/BatchTranslateAdapter.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/modules/batch_translate/adapters/tests/KeyStoreFixture.h"
#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace docdb = platform::docdb;
using namespace tavrine::test;
using platform::strings::localized;
using platform::strings::localizedFormat;
using Section = BatchTranslateSection;
using P = MachineTranslationProvider;

// Keeps the latest key list and hands it to a subscriber at once, so keys accepted before the
// adapter exists still reach it. The project id asked for is kept for checking; the organization
// id is ignored.
class RelayKeys : public ProjectKeysSource {
 public:
  rx::BehaviorRelay<std::vector<TranslationKeyViewModel>> keys{{}};
  std::string askedProject;
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string& projectId,
                                                                          const std::string&) override {
    askedProject = projectId;
    return keys.asObservable();
  }
};

// What the screen would see, recorded from the relays.
struct Screen {
  // Guards the other fields here. The recorders may run on queue threads while the test thread
  // reads.
  std::mutex mutex;
  std::vector<CellSelection> selections;
  std::vector<ValidForm> validity;
  std::vector<InfoAlert> alerts;
  std::vector<BatchTranslationRequest> requests;
  std::vector<LoadingMessage> loading;
  std::vector<std::exception_ptr> errors;
  int reloads = 0;
};

// Call order matters: change the project, build the keys, then call start. Both start and blankKey
// read the project at the moment they are called.
class BatchTranslateAdapterTest : public KeyStoreFixture {
 protected:
  void SetUp() override {
    KeyStoreFixture::SetUp();
    // The erase row depends on this name: it is shown under this one and gone under "desk-prod".
    // The value is held outside the fixture, so TearDown resets it to keep it from leaking into
    // the next test.
    InfoDictionary::setValueForTesting("SchemeName", "desk-dev-debug");
    project.id = "P";
    project.baseLanguage = lang("en");
    // Google takes all four targets. DeepL and ChatGPT take only German and French here, so a
    // change of provider shows up as two languages dropping out.
    project.additionalLanguages = {lang("de"), lang("fr"), lang("no"), lang("zh_Hant")};
  }
  void TearDown() override { InfoDictionary::resetForTesting(); }

  // Gives the key text in the base language only, so each target language counts as one blank.
  // Without the base text the key has no values at all and is counted as excluded.
  TranslationKeyViewModel blankKey(const std::string& id, bool withBase = true) const {
    std::vector<TranslationValueViewModel> values;
    if (withBase) values.push_back(value(project.baseLanguage.localeId, PluralForm::one, "Hello"));
    return key(id, values);
  }

  void start(std::vector<TranslationKeyViewModel> keys, bool canEdit = true, bool mac = false) {
    keySource->keys.accept(std::move(keys));
    auto permissions = std::make_shared<FixedPermissions>();
    permissions->write = canEdit;
    adapter = std::make_shared<BatchTranslateAdapter>(
        generic, networkScheduler, std::make_shared<FixedSettings>(project), permissions,
        std::make_shared<GoogleLanguageConverterImpl>(), std::make_shared<DeeplLanguageConverterImpl>(),
        std::make_shared<ChatGptLanguageConverterImpl>(), keySource,
        std::make_shared<BatchStatisticsCalculatorImpl>(std::make_shared<mt_testing::FixedTranslatability>(),
                                                        rx::ConcurrentScheduler::make(keysIo)),
        writer);
    // Set before bindRelays, so that the first rows are already built for the right platform.
    adapter->runningInMac = mac;
    auto s = screen;
    // Turns a pointer to one of the record's lists into a subscriber that appends to that list.
    // The subscriber holds the record by shared pointer, so a late event still has somewhere to
    // go.
    auto record = [s](auto member) {
      return [s, member](const auto& v) {
        std::lock_guard lock(s->mutex);
        ((*s).*member).push_back(v);
      };
    };
    adapter->selectionSubject.asObservable().subscribe(record(&Screen::selections)).disposed(bag);
    adapter->validFormRelay.asObservable().subscribe(record(&Screen::validity)).disposed(bag);
    adapter->infoAlert.asObservable().subscribe(record(&Screen::alerts)).disposed(bag);
    adapter->startBulkJobRelay.asObservable().subscribe(record(&Screen::requests)).disposed(bag);
    adapter->loadingMessageRelay.asObservable().subscribe(record(&Screen::loading)).disposed(bag);
    adapter->errorAlerts.asObservable().subscribe(record(&Screen::errors)).disposed(bag);
    adapter->reloadDataRelay.asObservable()
        .subscribe([s](bool) {
          std::lock_guard lock(s->mutex);
          ++s->reloads;
        })
        .disposed(bag);
    // Comes after the subscriptions, because a publish relay does not repeat past events. Bound
    // earlier, the adapter could send its first loading message before anyone recorded it.
    adapter->bindRelays();
    waitFor([&] { return screen->reloads > 0; });
  }

  // Polls up to 500 times with 10 ms pauses, so it gives up after at least five seconds. The
  // condition runs with the record's mutex held and must not lock it again, so lastValidity cannot
  // be used inside it. A timeout marks the test as failed but does not stop it.
  void waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
      // Done before taking the mutex: a recorder on one of the queues may need that mutex, and
      // settle would then wait for it forever.
      settle();
      {
        std::lock_guard lock(screen->mutex);
        if (condition()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "condition not met";
  }
  // Lets both serial queues run what they have.
  void settle() {
    // Work on one queue may post to the other, so a single pass could miss the follow-up; three
    // passes cover a few such hops. The statistics queue is not drained here, which is why start
    // polls instead of settling once.
    for (int i = 0; i < 3; ++i) {
      networkQueue->sync([] {});
      genericQueue->sync([] {});
    }
  }
  void report(P provider, bool selected = true) {
    if (selected)
      adapter->didSelectOption(optionFor(provider));
    else
      adapter->didDeselectOption(optionFor(provider));
    settle();
  }

  template <class Row>
  std::vector<Row> rows(Section section) {
    std::vector<Row> out;
    // The adapter's state belongs to the generic scheduler, so the rows are built there while the
    // test thread waits. Calling this from the generic queue itself would deadlock.
    for (const auto& item : genericQueue->syncResult([&] { return adapter->items(section); }))
      if (const auto* row = item.template as<Row>()) out.push_back(*row);
    return out;
  }
  std::vector<std::string> optionIds(Section section) {
    std::vector<std::string> ids;
    // A chosen row gets a star after its id: "de*" is ticked, "fr" is not.
    for (const auto& row : rows<SelectableOptionViewModel>(section)) ids.push_back(row.option.id + (row.isSelected ? "*" : ""));
    return ids;
  }
  // Needs at least one recorded validity, so call it after start.
  ValidForm lastValidity() {
    std::lock_guard lock(screen->mutex);
    return screen->validity.back();
  }

  ProjectViewModel project;
  std::shared_ptr<rx::DispatchQueue> genericQueue = rx::DispatchQueue::serial("io.tavrine.scheduler.generic");
  // Built from the queue above, so it must stay declared after it. The queue is kept as well
  // because the tests need to wait on it directly.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(genericQueue);
  std::shared_ptr<rx::DispatchQueue> keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
  std::shared_ptr<RelayKeys> keySource = std::make_shared<RelayKeys>();
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<BatchTranslateAdapter> adapter;
  // Declared last and so destroyed first, which ends the subscriptions before the adapter and the
  // record go away.
  rx::DisposeBag bag;
};

TEST(BatchTranslateSections, LayoutOutsideThePadIdiom) {
  using Traits = ViewSectionTraits<Section>;
  // Pad heights times 0.77, rounded half away from zero (115.5 gives 116).
  const std::vector<int> heights{35, 23, 35, 35, 35, 35, 73, 23, 30, 39, 74, 116};
  // Only the top inset varies: the two titles at 2 and 4 and the separator at 8 get 30, the others
  // 0.
  const std::vector<int> top{0, 0, 30, 0, 30, 0, 0, 0, 30, 0, 0, 0};
  for (int raw = 0; raw < 12; ++raw) {
    const auto section = batchTranslateSectionFromRaw(raw);
    ASSERT_TRUE(section);
    const auto layout = Traits::layout(*section);
    EXPECT_EQ(layout.itemHeight, heights[static_cast<std::size_t>(raw)]) << raw;
    EXPECT_EQ(layout.contentInsets, (platform::ui::EdgeInsets{top[static_cast<std::size_t>(raw)], 15, 0, 15})) << raw;
    EXPECT_EQ(layout.interItemSpacing, raw == 3 ? 10 : 0);
  }
  // 12 is the first value past the last section and -1 the first below zero; both must give no
  // section.
  EXPECT_FALSE(batchTranslateSectionFromRaw(12));
  EXPECT_FALSE(batchTranslateSectionFromRaw(-1));
}

const std::string kGoogle(providerId(P::google)), kDeepl(providerId(P::deepl)), kChatGpt(providerId(P::chatgpt));

TEST_F(BatchTranslateAdapterTest, LoadsKeysSplitsLanguagesAndCounts) {
  start({blankKey("a"), blankKey("b"), blankKey("noBase", false)});
  EXPECT_EQ(keySource->askedProject, "P");
  // Google takes all four targets; all are chosen.
  EXPECT_EQ(optionIds(Section::projectLanguages), (std::vector<std::string>{"de*", "fr*", "no*", "zh_Hant*"}));
  EXPECT_EQ(optionIds(Section::translationProvider), (std::vector<std::string>{kGoogle + "*", kDeepl, kChatGpt}));
  EXPECT_TRUE(rows<HeaderWithTitleViewModel>(Section::untranslatableLanguagesTitle).empty());
  // Two keys with base text times four languages makes 8; the key without base text adds nothing.
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 8);

  auto scope = rows<DisplayOnlyViewModel>(Section::jobScope);
  ASSERT_EQ(scope.size(), 3u);  // the excluded count in the middle
  EXPECT_EQ(scope[0].titleText, localizedFormat("number_of_keys_in_scope", {2}));
  EXPECT_EQ(scope[1].titleText, localizedFormat("excluded_keys_with_count", {1}));
  EXPECT_EQ(scope[2].titleText, localizedFormat("number_of_translations_to_fill", {8}));
  EXPECT_TRUE(lastValidity().isFormValid);
  EXPECT_TRUE(lastValidity().canUserEditEntity);
  {
    std::lock_guard lock(screen->mutex);
    EXPECT_EQ(screen->loading.front(), LoadingMessage::loading);
    EXPECT_EQ(screen->loading.back(), LoadingMessage::hide);
  }
  // The selections to restore after the first snapshot: the four language rows.
  EXPECT_EQ(adapter->indexPathsToRestoreSelections.size(), 4u);

  // Unticking a language takes its blanks out of the count.
  adapter->didDeselectOption(optionFor(lang("fr")));
  settle();
  // French had one blank in each of the two counted keys, so 8 becomes 6.
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 6);
  EXPECT_EQ(optionIds(Section::projectLanguages), (std::vector<std::string>{"de*", "fr", "no*", "zh_Hant*"}));
}

TEST_F(BatchTranslateAdapterTest, ABaseLanguageTheProviderCannotUse) {
  // Set before blankKey runs, so the key's text is stored under this base language.
  project.baseLanguage = lang("nb");  // Google has no Bokmål; DeepL does
  start({blankKey("a")});
  EXPECT_TRUE(rows<SelectableOptionViewModel>(Section::projectLanguages).empty());
  // When the base language is refused, every target is listed as untranslatable, even those Google
  // could translate into.
  EXPECT_EQ(rows<DisplayOnlyViewModel>(Section::untranslatableLanguages).size(), 4u);
  auto title = rows<HeaderWithTitleViewModel>(Section::untranslatableLanguagesTitle);
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].infoButtonText,
            localizedFormat("projects_base_language_cannot_be_used_as_source", {"Google Translate"}));
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 0);
  EXPECT_FALSE(lastValidity().isFormValid);

  // ChatGPT takes the base language; the targets DeepL knows become rows, not chosen.
  report(P::chatgpt);
  EXPECT_EQ(optionIds(Section::projectLanguages), (std::vector<std::string>{"de", "fr"}));
  EXPECT_EQ(rows<DisplayOnlyViewModel>(Section::untranslatableLanguages).size(), 2u);
  EXPECT_EQ(adapter->reasonForUntranslatableLanguages,
            localizedFormat("some_languages_cannot_be_used_as_target", {"ChatGPT Translate"}));
  EXPECT_FALSE(lastValidity().isFormValid);
  // Choosing German counts its blanks: figures exist for every target language.
  adapter->didSelectOption(optionFor(lang("de")));
  settle();
  // One key times one chosen language.
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 1);
  EXPECT_TRUE(lastValidity().isFormValid);
}

TEST_F(BatchTranslateAdapterTest, ChangingTheProvider) {
  start({blankKey("a")});
  std::size_t before;
  {
    std::lock_guard lock(screen->mutex);
    // Loading may already have recorded selections, so the later checks count from this point.
    before = screen->selections.size();
  }
  report(P::google);  // already chosen: nothing but the validity
  {
    std::lock_guard lock(screen->mutex);
    EXPECT_EQ(screen->selections.size(), before);
  }

  report(P::deepl);  // Norwegian and Traditional Chinese drop out
  {
    std::lock_guard lock(screen->mutex);
    // The old provider's row is released first, then the new one is marked. Both index paths lie
    // in section 5, the provider rows: Google is row 0 and DeepL row 1.
    ASSERT_EQ(screen->selections.size(), before + 2);
    EXPECT_EQ(screen->selections[before].indexPath, (platform::ui::IndexPath{5, 0}));
    EXPECT_FALSE(screen->selections[before].selected);
    EXPECT_EQ(screen->selections[before + 1].indexPath, (platform::ui::IndexPath{5, 1}));
    EXPECT_TRUE(screen->selections[before + 1].selected);
  }
  EXPECT_EQ(optionIds(Section::projectLanguages), (std::vector<std::string>{"de*", "fr*"}));
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 2);

  // ChatGPT splits as DeepL does: only the provider rows change.
  const int reloads = screen->reloads;
  report(P::chatgpt);
  // The language lists stay the same, so a full reload is not expected.
  EXPECT_EQ(screen->reloads, reloads);
  EXPECT_EQ(optionIds(Section::translationProvider), (std::vector<std::string>{kGoogle, kDeepl, kChatGpt + "*"}));
  EXPECT_EQ(adapter->formTotalNumberOfTranslatablePhrases, 2);
  EXPECT_EQ(adapter->indexPathToDataMapper().count({5, 2}), 1u);
}

TEST_F(BatchTranslateAdapterTest, ButtonsPermissionsAndInfo) {
  // On a Mac neither button row is built, whatever the permissions.
  start({blankKey("a")}, /*canEdit=*/false, /*mac=*/true);
  EXPECT_TRUE(rows<EntitySaveViewModel>(Section::startTranslateButton).empty());
  EXPECT_TRUE(rows<EntityDeleteViewModel>(Section::eraseTranslationsButton).empty());
  for (const auto& row : rows<SelectableOptionViewModel>(Section::translationProvider)) EXPECT_FALSE(row.allowsSelection);
  EXPECT_FALSE(lastValidity().canUserEditEntity);

  adapter->runningInMac = false;
  auto save = rows<EntitySaveViewModel>(Section::startTranslateButton);
  ASSERT_EQ(save.size(), 1u);
  // Without edit permission the button stays visible but disabled.
  EXPECT_FALSE(save[0].isSaveEnabled);
  EXPECT_EQ(save[0].purpose, TransactionMode::update);
  auto erase = rows<EntityDeleteViewModel>(Section::eraseTranslationsButton);
  ASSERT_EQ(erase.size(), 1u);
  EXPECT_EQ(erase[0].deleteWarningText,
            localized("erases_translations_of_selected_languages") + " " + localized("delete_entity_warning"));
  // The adapter is not rebuilt, so this shows that the name is read each time the rows are built.
  InfoDictionary::setValueForTesting("SchemeName", "desk-prod");
  EXPECT_TRUE(rows<EntityDeleteViewModel>(Section::eraseTranslationsButton).empty());

  // A header without info text must raise no alert, so the two taps leave one. There is no wait
  // before the check: the alert has to be out by the time the call returns.
  adapter->didTapOnHeaderInfo(HeaderWithTitleViewModel{});
  HeaderWithTitleViewModel explained;
  explained.infoButtonText = "why";
  adapter->didTapOnHeaderInfo(explained);
  std::lock_guard lock(screen->mutex);
  ASSERT_EQ(screen->alerts.size(), 1u);
  EXPECT_EQ(screen->alerts[0], (InfoAlert{localized("common_learn_more"), "why", std::nullopt}));
}

TEST_F(BatchTranslateAdapterTest, AProjectWithoutTargetLanguages) {
  project.additionalLanguages.clear();
  start({blankKey("a")});
  EXPECT_TRUE(rows<SelectableOptionViewModel>(Section::projectLanguages).empty());
  EXPECT_TRUE(rows<DisplayOnlyViewModel>(Section::untranslatableLanguages).empty());
  // The first test had three rows because one key was excluded; here the key has base text and no
  // such row appears.
  EXPECT_EQ(rows<DisplayOnlyViewModel>(Section::jobScope).size(), 2u);
  EXPECT_EQ(adapter->reasonForUntranslatableLanguages, "");
  EXPECT_FALSE(lastValidity().isFormValid);
}

TEST_F(BatchTranslateAdapterTest, StartingAJobPublishesTheChoices) {
  start({blankKey("a"), blankKey("b")});
  adapter->didDeselectOption(optionFor(lang("no")));
  adapter->didDeselectOption(optionFor(lang("zh_Hant")));
  settle();
  adapter->didRequestToUpdate();
  adapter->didRequestToDelete();
  // Requests are published asynchronously, so both are awaited. Their order must follow the calls:
  // translate first, then erase. The delete tap only publishes a request and erases nothing
  // itself.
  waitFor([&] { return screen->requests.size() == 2; });
  std::lock_guard lock(screen->mutex);
  const auto& job = screen->requests[0];
  EXPECT_EQ(job.keys.size(), 2u);
  EXPECT_EQ(job.inScopeLanguages, (std::unordered_set<KnownLanguage>{lang("de"), lang("fr")}));
  EXPECT_EQ(job.translationProvider, P::google);
  EXPECT_EQ(job.projectSettings, project);
  EXPECT_EQ(job.bulkJobOption, BatchJobOption::translate);
  EXPECT_EQ(screen->requests[1].bulkJobOption, BatchJobOption::erase);
}

TEST_F(BatchTranslateAdapterTest, ErasingEmptiesTheChosenLanguagesAndSavesEveryKey) {
  auto a = key("a", {value("en", PluralForm::one, "Items"), value("de", PluralForm::one, "Ding"),
                     value("de", PluralForm::other, "Dinge"), value("fr", PluralForm::one, "Chose"),
                     value("it", PluralForm::one, "Cosa")});
  auto b = key("b", {value("en", PluralForm::one, "Hi"), value("it", PluralForm::one, "Ciao")});
  store(a);
  store(b);
  start({a, b});
  BatchTranslationRequest job;
  job.keys = {a, b};
  job.inScopeLanguages = {lang("de"), lang("fr")};
  job.projectSettings = project;
  job.bulkJobOption = BatchJobOption::erase;
  adapter->eraseTranslations(job);
  // Waiting for an error as well ends the wait early when the save fails, and the next check then
  // reports it.
  waitFor([&] { return !screen->alerts.empty() || !screen->errors.empty(); });
  {
    std::lock_guard lock(screen->mutex);
    ASSERT_EQ(screen->alerts.size(), 1u);
    EXPECT_EQ(screen->alerts[0].title, localized("completed"));
    // Two German forms and one French form make 3. Italian is outside the request, and the second
    // key has nothing in either language.
    EXPECT_EQ(screen->alerts[0].message, localizedFormat("number_of_erased_translations_performed", {3}));
    EXPECT_EQ(screen->loading.back(), LoadingMessage::hideWithSuccess);
  }
  // The local variable hides the fixture method of the same name, hence the explicit this.
  auto stored = this->stored("a");
  for (const char* id : {"de|~|one", "de|~|other", "fr|~|one"}) {
    const auto& v = stored->translations.at(id);
    EXPECT_EQ(v.phrase, "") << id;
    EXPECT_EQ(v.providedBy, 0);
    EXPECT_EQ(v.modifiedBy, "U1");
  }
  EXPECT_EQ(stored->translations.at("it|~|one").phrase, "Cosa");
  // A value outside the request keeps its earlier author as well as its phrase.
  EXPECT_EQ(stored->translations.at("it|~|one").modifiedBy, "author");
  // Every key gets the new date, also one that had nothing to erase.
  EXPECT_EQ(this->stored("b")->modifiedDate, stored->modifiedDate);
  EXPECT_NE(stored->modifiedDate, a.modifiedDate);

  backend->setRejectWrites(true);
  adapter->eraseTranslations(job);
  waitFor([&] { return !screen->errors.empty(); });
  std::lock_guard lock(screen->mutex);
  EXPECT_EQ(screen->loading.back(), LoadingMessage::hideWithFailure);
  // Still the one alert from the first run: a failed save must not announce completion.
  EXPECT_EQ(screen->alerts.size(), 1u);
}

}  // namespace
}  // namespace tavrine
