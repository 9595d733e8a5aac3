/*
 * Builds an UpdateTranslationKeyAdapter's services entirely in memory, so that a test decides when
 * asynchronous work runs. Small functions make the model objects; KeyEditorFakes keeps one
 * instance of each fake a test may adjust or inspect and wires them to the real services. Because
 * services() hands out those same instances on each call, two adapters made from one fixture share
 * settings, permissions and ids. A test changes a fake's relay or flag, feeds the adapter, then
 * calls run(), which drains the two test schedulers in turn. Nothing queued on them moves before
 * that call.
 */
#pragma once
// Fakes and a fixture for the key editor's adapters: an English project with
// French and German, the real notice, state, comparer and attribute services,
// and fakes for what would need a database or a network.

#include <gtest/gtest.h>

#include <thread>

#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"
#include "Tavrine/modules/keyeditor/TranslationErrorDetectorImpl.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/detection/TermDetectorImpl.h"
#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/translations/keys/TranslationStateGenerator.h"
#include "Tavrine/translations/keytext/SingularPluralSwitcher.h"
#include "Tavrine/translations/keytext/TextCapitalizer.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/tasks/TaskValues.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/TestScheduler.h"

namespace tavrine::keyeditor_test {

namespace rx = platform::rx;
using F = PluralForm;

inline KnownLanguage language(const char* localeId) {
  return LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
}

// Sets no id: id() computes it, and the tests address the French singular as "fr|~|one". The
// variant also stays at its default, which Merge::fill needs in order to take the value as a
// language's main text.
inline TranslationValueViewModel value(const char* localeId, F form, const std::string& text, bool base) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  v.language = language(localeId);
  v.pluralForm = form;
  v.phrase = AttributedText(text);
  v.isBaseValue = base;
  return v;
}

// The id "p1" matches greetingKey()'s projectId, so keep the two in step. French before German is
// also the order in which Merge::fill lists the additional values.
inline ProjectViewModel project(ProjectKeyType type = ProjectKeyType::editableText) {
  ProjectViewModel p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.organizationId = "o1";
  p.baseLanguage = language("en");
  p.additionalLanguages = {language("fr"), language("de")};
  p.keyType = type;
  return p;
}

inline UserViewModel user(const char* id) {
  UserViewModel u;
  u.id = id;
  return u;
}

// A singular key "greeting" with English, French and German texts.
inline TranslationKeyViewModel greetingKey() {
  TranslationKeyViewModel key;
  key.id = "greeting";
  key.projectId = "p1";
  key.key = AttributedText("greeting");
  key.secondaryId = "SEC";
  key.basePhrase = AttributedText("Hello");
  // A fixed time rather than the clock, so that two calls give equal keys and a test can compare
  // whole keys.
  key.creationDate = platform::docdb::Timestamp(1700000000, 0);
  key.modifiedDate = key.creationDate;
  key.createdBy = "creator";
  key.modifiedBy = "creator";
  key.bucket = 7;
  // The map key must be the value's own id(), since tests look values up by it, for example
  // translationValues.at("de|~|one").
  for (auto v : {value("en", F::one, "Hello", true), value("fr", F::one, "Bonjour", false),
                 value("de", F::one, "Hallo", false)})
    key.translationValues[v.id()] = v;
  return key;
}

// A project member as the member stream gives it.
inline ProjectMemberViewModel projectMember(const char* userId, const char* firstName, const char* lastName = "Quill") {
  ProjectMemberViewModel m;
  // Keeps the member record's id apart from the user's: "u2" gives "m-u2", so a lookup that mixes
  // up the two ids finds nothing.
  m.id = std::string("m-") + userId;
  m.userId = userId;
  m.firstName = firstName;
  m.lastName = lastName;
  return m;
}

// Each relay replays its current value to a new subscriber, so an adapter has a user, an
// organization and a project as soon as it binds. Accepting another value on a relay plays a
// switch made while the editor is open.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{user("u1")};
  rx::BehaviorRelay<OrganizationViewModel> org{OrganizationViewModel{}};
  rx::BehaviorRelay<ProjectViewModel> selected{project()};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  // Completes without a value, as does the stream below; code that waits for a first map from
  // either gets none.
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Lives in memory only. Saving the same warning twice changes nothing, and a test can fill the set
// beforehand to start with a warning silenced.
struct Preferences : KeyEditorPreferences {
  std::optional<MachineTranslationProvider> preferred;
  std::set<DoNotWarnMeAgain> silenced;
  std::optional<MachineTranslationProvider> preferredMachineTranslationProvider() const override { return preferred; }
  bool isDoNotWarnMeAgainSet(DoNotWarnMeAgain w) const override { return silenced.count(w) != 0; }
  void saveDoNotWarnMeAgain(DoNotWarnMeAgain w) override { silenced.insert(w); }
};

struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  // Answers both write questions, whatever the entity type, language or project. It is read at the
  // time of the call and flipping it emits nothing, so results computed earlier stay as they are
  // until something makes the code ask again.
  bool write = true;
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return write; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return write; }
};

// Counts before it answers: the first id is "gen1", the second "gen2". The adapter and the content
// creator share one instance, so both draw from a single sequence and never get the same id.
struct CountingIds : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "gen" + std::to_string(++next); }
};

// Ignores the project id. Statuses and terms come from relays a test can update later; the other
// four lists are fixed.
struct Streams : KeyForeignRecordStreams {
  rx::BehaviorRelay<std::vector<StatusViewModel>> statusList{{}};
  rx::BehaviorRelay<std::vector<TermViewModel>> termList{{}};
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return statusList.asObservable(); }
  // One empty list, not an empty stream: an operator that combines the latest of several streams
  // emits only after each has given a value.
  rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string&) override { return rx::Observable<std::vector<PlatformViewModel>>::just({}); }
  rx::Observable<std::vector<TagViewModel>> tags(const std::string&) override { return rx::Observable<std::vector<TagViewModel>>::just({}); }
  rx::Observable<std::vector<FeatureViewModel>> features(const std::string&) override { return rx::Observable<std::vector<FeatureViewModel>>::just({}); }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); }
  rx::Observable<std::vector<TermViewModel>> terms(const std::string&) override { return termList.asObservable(); }
};

// Every value of the form's languages in the forms the plural flag asks for, blank where the key has none,
// then the language's variants, as the real merge gives them.
struct Merge : MergeEmptyTranslations {
  // The result follows the order of the languages, and main values of other languages are dropped.
  // The base flag marks only the blanks; a value that was found keeps its own. For greetingKey()'s
  // values, not plural, with French and German, the result is "fr|~|one" then "de|~|one", and
  // English is left out.
  std::vector<TranslationValueViewModel> fill(const std::vector<TranslationValueViewModel>& existing, bool isPlural,
                                              const std::vector<KnownLanguage>& languages, bool base) const {
    std::vector<TranslationValueViewModel> out;
    for (const auto& lang : languages) {
      // A main value in a form not listed here is left out, so a plural text disappears from the
      // result once the key is singular. Variants are kept in any form.
      const auto forms = isPlural ? pluralForms(lang) : std::vector<PluralForm>{singularForm(lang)};
      for (PluralForm form : forms) {
        // The variant must be empty here. Otherwise a variant could stand in for the main value
        // and then appear a second time when the variants are appended.
        auto found = std::find_if(existing.begin(), existing.end(), [&](const auto& v) {
          return v.localeId == lang.localeId && v.pluralForm == form && v.variant.empty();
        });
        if (found != existing.end()) {
          out.push_back(*found);
        } else {
          auto blank = value(lang.localeId.c_str(), form, "", base);
          out.push_back(blank);
        }
      }
      std::vector<TranslationValueViewModel> variants;
      for (const auto& v : existing) {
        if (v.localeId == lang.localeId && !v.variant.empty()) variants.push_back(v);
      }
      // Sorting by id makes the order of the variants independent of the order of the input.
      std::sort(variants.begin(), variants.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
      out.insert(out.end(), variants.begin(), variants.end());
    }
    return out;
  }
  // No project is passed in, so the base language is fixed to English, as in project(). A test
  // project with another base language would still get English values here.
  std::vector<TranslationValueViewModel> mergeEmptyTranslations(const std::vector<TranslationValueViewModel>& existing,
                                                                bool isPlural) const override {
    return fill(existing, isPlural, {language("en")}, true);
  }
  // Covers the additional languages only and marks its blanks as not base, so it complements the
  // method above.
  std::vector<TranslationValueViewModel> mergeEmptyTranslationsInScope(const std::vector<TranslationValueViewModel>& existing,
                                                                       bool isPlural, const ProjectViewModel& p) const override {
    return fill(existing, isPlural, p.additionalLanguages, false);
  }
  TranslationValueMap mergeEmptyTranslationsById(const std::vector<TranslationValueViewModel>&,
                                                                              bool) const override {
    return {};
  }
};

struct EveryLanguage : Translatability {
  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features, const ProjectViewModel& p,
                                                   bool) const override {
    // Only the first feature counts. If it is not available, the base language alone remains;
    // otherwise the additional languages come first and the base last, as in fr, de, en.
    if (!features.empty() && features.front().availability == FeatureAvailability::notAvailable) return {p.baseLanguage};
    auto all = p.additionalLanguages;
    all.push_back(p.baseLanguage);
    return all;
  }
  // Depends only on whether the key has features at all, not on their availability or on the
  // languages.
  std::string explanationFooter(const std::vector<FeatureViewModel>& features, const std::vector<KnownLanguage>&,
                                const ProjectViewModel&) const override {
    return features.empty() ? "" : "limited";
  }
};

struct NoTasks : TaskStatusTracker {
  bool isPartOfPendingTask(const std::string&, const TranslationValueViewModel&, const std::string&) const override {
    return false;
  }
};

// The first value with a mark decides, and within one value the confirmation code goes before the
// task. If the first value has only a task id and the second a confirmation code, the answer is
// pendingTask. An empty list leaves interaction enabled.
struct Detector : PendingTaskDetector {
  UserInteractionStatus keyLockStatus(const std::vector<TranslationValueViewModel>& values) const override {
    for (const auto& v : values) {
      if (v.associatedConfirmationCode) return UserInteractionStatus::pendingTranslation;
      if (v.associatedTaskId) return UserInteractionStatus::pendingTask;
    }
    return UserInteractionStatus::interactionEnabled;
  }
};

struct RecordingLogger : TavrineLogger {
  RecordingLogger() : TavrineLogger(std::make_shared<platform::cloud::CrashReporterRecorder>()) {}
  // Mutable because the logging methods are const. There is no lock, so log and read it on one
  // thread.
  mutable std::vector<std::string> lines;
  void log(std::string_view message, std::string_view, std::string_view, int) const override {
    lines.emplace_back(message);
  }
  void logEvent(LogEvent event, const std::exception_ptr&, std::string_view context, std::string_view, std::string_view,
                int) const override {
    // Keeps the event's raw name and the context, as "name: context"; the exception itself is not
    // recorded.
    lines.push_back(std::string(toRaw(event)) + ": " + std::string(context));
  }
};

struct FakeTranslate : SingleKeyTranslateService {
  // Must be set before the first translation: calling an empty std::function throws
  // std::bad_function_call.
  std::function<rx::Single<MachineTranslationResponse>(const TranslationKeyViewModel&)> answer;
  std::vector<TranslationKeyViewModel> asked;
  rx::Single<MachineTranslationResponse> translate(const TranslationKeyViewModel& key, const ProjectViewModel&) override {
    // Recorded before the answer is made, so the request is kept even when the answer throws.
    asked.push_back(key);
    return answer(key);
  }
};

// The state code must not run on the main thread: the fixture's thread is not it.
inline void leaveMainThread() {
  // join() makes sure the binding is done before the test goes on.
  std::thread([] { rx::MainScheduler::bindMainThread(); }).join();
}

// The fakes and real services an adapter is built with; the schedulers are the caller's.
struct KeyEditorFakes {
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
  std::shared_ptr<Streams> streams = std::make_shared<Streams>();
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
  std::shared_ptr<FakeTranslate> google = std::make_shared<FakeTranslate>();
  std::shared_ptr<FakeTranslate> deepl = std::make_shared<FakeTranslate>();
  std::shared_ptr<FakeTranslate> chatgpt = std::make_shared<FakeTranslate>();

  UpdateTranslationKeyAdapter::Services services(rx::SchedulerPtr generic, rx::SchedulerPtr network) {
    UpdateTranslationKeyAdapter::Services s;
    s.genericScheduler = generic;
    s.networkScheduler = network;
    // Computation shares the generic scheduler, so a test has only two schedulers to advance.
    s.computationScheduler = generic;
    s.userSettingsProvider = settings;
    s.preferences = preferences;
    s.permissionResolver = resolver;
    s.entityIdGenerator = ids;
    s.recordStreams = streams;
    s.singularPluralSwitcher = std::make_shared<SingularPluralSwitcherImpl>();
    s.mergeEmptyTranslations = std::make_shared<Merge>();
    auto terms = std::make_shared<TermDetectorImpl>();
    s.translationValueHighlighter = std::make_shared<TranslationValueHighlighterImpl>(terms);
    s.pendingTaskDetector = std::make_shared<Detector>();
    s.keyComparer = std::make_shared<FunctionalKeyComparerImpl>(std::make_shared<FunctionalTranslationComparerImpl>());
    s.translatability = std::make_shared<EveryLanguage>();
    s.textCapitalizer = std::make_shared<TextCapitalizerImpl>();
    s.realtimeNotification = std::make_shared<RealtimeNotificationImpl>(
        std::make_shared<TranslationErrorDetectorImpl>(terms), std::make_shared<NoTasks>());
    // The same resolver the adapter gets, so flipping its write flag changes the answers for both.
    s.translationStateGenerator = std::make_shared<TranslationStateGeneratorImpl>(resolver);
    s.customAttributeConverter = std::make_shared<CustomAttributeConverterImpl>(std::make_shared<TextUtilsImpl>());
    // One cacher goes to both the content creator and the adapter, so the two work on the same
    // cached files.
    auto cacher = testing::makeTestFileCacher();
    s.localizableContentCreator = std::make_shared<LocalizableContentCreatorImpl>(
        std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>()), cacher, ids);
    s.fileCacher = cacher;
    s.tavrineLogger = logger;
    s.googleTranslateService = google;
    s.deeplTranslateService = deepl;
    s.chatGptTranslateService = chatgpt;
    return s;
  }
};

struct KeyEditorFixture : ::testing::Test, KeyEditorFakes {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  // Drops queued work instead of running it. Members of a derived fixture are already destroyed at
  // this point, so a queued closure that refers to them must not run any more.
  ~KeyEditorFixture() override {
    generic->discardPending();
    network->discardPending();
  }

  // Hides the two-argument overload of the base, hence the qualified call. Adapters built through
  // it share both schedulers, so one run() advances every open editor.
  UpdateTranslationKeyAdapter::Services services() { return KeyEditorFakes::services(generic, network); }

  // A derived fixture that overrides SetUp must call this one, or the test's thread is not kept
  // apart from the main thread.
  void SetUp() override { leaveMainThread(); }

  // Work hops between the schedulers: a network result may queue generic work, which may queue
  // another request. Each round carries one network step and the generic step after it, so a chain
  // that starts with generic work reaches the network only in the second round. The fixed count
  // also ends the loop when two streams keep feeding each other; a longer chain needs another
  // run().
  void run() {
    for (int i = 0; i < 6; ++i) {
      network->start();
      generic->start();
    }
  }
};

}  // namespace tavrine::keyeditor_test
