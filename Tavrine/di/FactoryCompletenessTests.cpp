// Over the real factory: every collaborator, service and hook that the
// adapters, runners and exporters it builds declare is filled. A member left
// empty fails the test by object and name, unless the table below says in one
// line why it is empty on purpose. Each block names every member of its
// struct, the collaborators that must be filled and the plain values it
// leaves out, and the struct's member count must be the count of those names:
// a struct that grows a member its block does not name fails too, so nothing
// new is left unreached unnoticed.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/shared/CleanUpOnly.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/KeyPageWiring.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/export/assets/LocalizedAssetGenerator.h"
#include "Tavrine/export/assets/RemoteDocumentSource.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/screenshots/adapters/KeyScreenshotsAdapter.h"
#include "Tavrine/tasks/adapters/CreateTaskAdapter.h"
#include "Tavrine/tasks/adapters/ReviewTaskAdapter.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace factory_completeness {

// The isSet overloads do two jobs: they read whether a member is filled, and by existing for a
// type they make it a Collaborator below. They stand above that concept because an overload for a
// standard type declared after it would not be found there. A type with no overload counts as a
// plain value.
template <class T>
bool isSet(const std::shared_ptr<T>& p) { return static_cast<bool>(p); }
// Empty covers both a pointer never assigned and one whose target has since died, so a block must
// run while whatever owns the target is still alive.
template <class T>
bool isSet(const std::weak_ptr<T>& p) { return !p.expired(); }
// True when the function holds a target. It is not called, so a function that would return null
// still counts as filled.
template <class F>
bool isSet(const std::function<F>& f) { return static_cast<bool>(f); }
// Deduction also takes pointers to non-const objects here, so any raw object pointer in a struct
// is a collaborator and has to be named with MEMBER.
template <class T>
bool isSet(const T* p) { return p != nullptr; }

// One named member with its state read once, when the list is built; later changes to the object
// are not seen.
struct Member {
  // Points at a string literal made by MEMBER or typed in a test, so nothing owns or frees it.
  const char* name;
  bool set;
};
// The name is stringized from the same token that is read, so the two cannot drift apart. Only the
// field is kept: MEMBER(f.account, entityIdGenerator) is named "entityIdGenerator". Used on a
// plain value it does not compile, since no isSet takes it.
#define MEMBER(object, field) Member{#field, isSet((object).field)}

// A collaborator is what isSet can tell filled from empty; every other member
// is a plain value (a number, a flag, a record) that a block names as such.
template <class T>
concept Collaborator = requires(const T& member) { isSet(member); };
// It has no state, because nothing is checked about a plain value except that it was named.
struct PlainValue {
  const char* name;
};
// The constraint turns PLAIN on a shared_ptr or a std::function into a compile error. An empty
// collaborator therefore cannot be waved through as a plain value; it needs a row in
// emptyOnPurpose().
template <class T>
  requires(!Collaborator<T>)
PlainValue plainValue(const char* name, const T&) {
  // The second parameter serves only to deduce T for the constraint; its value is ignored, so a
  // zero passes like any other number.
  return {name};
}
// Passes the field itself and not just its name, so the constraint is tested against the type the
// struct really declares.
#define PLAIN(object, field) plainValue(#field, (object).field)

// The number of members of an aggregate: the most initializers it takes.
struct AnyMember {
  // Converts to whatever type a member has, so one placeholder fits every position of an
  // initializer list. It needs no body because it appears only inside a requires expression, which
  // is not evaluated.
  template <class T>
  operator T() const;  // never called: only for the count
};
// The indices matter only for how many there are: N of them expand to N placeholders. T must be an
// aggregate, or its constructors would be probed instead of its members.
template <class T, std::size_t... I>
constexpr bool takesInitializers(std::index_sequence<I...>) {
  // For N = 2 this asks whether T{AnyMember{}, AnyMember{}} is well formed. A list that is too
  // long gives false instead of a compile error, because the expression depends on template
  // parameters. A built-in array member would take one initializer per element and so count more
  // than once.
  return requires { T{(static_cast<void>(I), AnyMember{})...}; };
}
// Whether the aggregate has exactly N members: it takes N initializers and not
// one more. (Fewer may not do: a member without an implicit default is never
// left to one.)
template <class T, std::size_t N>
constexpr bool hasFieldCount() {
  // Both halves are needed. GrewACollaborator has three members: with N = 2 the first half holds,
  // as the third member has a default, but three initializers fit as well, so the answer is false.
  // With N = 3 four do not fit, so it is true; with N = 4 the first half already fails.
  return takesInitializers<T>(std::make_index_sequence<N>{}) && !takesInitializers<T>(std::make_index_sequence<N + 1>{});
}

// Object, member: why the factory leaves it empty.
const std::map<std::pair<std::string, std::string>, std::string>& emptyOnPurpose() {
  // The key is the object name a block passes to expectFilled or expectWhole, then the field as
  // MEMBER spells it; both must match to the letter. The reason text is for the reader and is
  // never compared. A row excuses an empty member but does not demand that it be empty.
  static const std::map<std::pair<std::string, std::string>, std::string> why{
      {{"KeyDiscussAdapter", "clock"}, "a test's clock; empty, the messages take the current time"},
      {{"KeyScreenshotsAdapter", "clock"}, "a test's clock; empty, the screenshots take the current time"},
      {{"GitIntegrationRunner", "clock"}, "a test's clock; empty, a run is dated by the current time"},
      {{"DIFactory", "givenStripeCustomerIdProvider"}, "a test's payment customers; none, the backend's are asked"},
  };
  // The map is a function-local static, built at the first call, so the reference stays valid for
  // later callers.
  return why;
}

// Reports each empty member that has no row in the table. It checks neither the member count nor
// repeated names; expectWhole adds those.
void expectFilled(const std::string& object, const std::vector<Member>& members) {
  for (const auto& member : members) {
    // The table is consulted only for an empty member. An empty "clock" passes under
    // "KeyDiscussAdapter", while the same field under an object without a row is reported.
    if (member.set || emptyOnPurpose().contains({object, member.name})) continue;
    // Not fatal, so one run lists every empty member of the object and goes on to the next block.
    ADD_FAILURE() << object << "." << member.name << " is empty";
  }
}

// A block of the check: the members of `s` that must be filled and the plain
// values it leaves out, each by name once. The names are counted, not a number
// typed beside them: a member the block names neither way fails it, and so
// does a name given twice, which would count for the member left out.
template <class S, std::size_t Filled, std::size_t Plain = 0>
void expectWhole(const std::string& object, const S&, const Member (&filled)[Filled],
                 const std::array<PlainValue, Plain>& plain = {}) {
  // Filled and Plain are deduced from the lengths of the two lists: three MEMBERs and one PLAIN
  // ask for a struct of exactly four members. The extra parentheses keep the comma between the
  // template arguments from splitting the macro's argument.
  EXPECT_TRUE((hasFieldCount<S, Filled + Plain>()))
      << object << " has a member this block names neither as filled nor as a plain value";
  // One set serves both lists, because the count above adds them together.
  std::set<std::string> named;
  // insert() gives false in its second part when the name is already there. The count alone would
  // miss this: two MEMBERs of one field still add up to two.
  for (const auto& member : filled)
    EXPECT_TRUE(named.insert(member.name).second) << object << "." << member.name << " is named twice";
  // The plain values go into the same set, after the filled names, so a repeat within this list or
  // across the two is caught.
  for (const auto& value : plain)
    EXPECT_TRUE(named.insert(value.name).second) << object << "." << value.name << " is named twice";
  // Emptiness is checked last and regardless of the checks above, so a block with a wrong count
  // still reports its empty members.
  expectFilled(object, std::vector<Member>(std::begin(filled), std::end(filled)));
}

// A struct that grew a collaborator its block does not name.
struct GrewACollaborator {
  // Filled by default, so it never adds an "is empty" failure to the ones the cases below expect.
  std::shared_ptr<int> named = std::make_shared<int>(1);
  // Left without a target, so it is reported as empty once a block names it.
  std::function<void()> unnamed;
  // No isSet overload takes an int, so this one can only be named with PLAIN.
  int retries = 3;
};
// One filled and one plain name make two, against three members, so the count check fails. The
// empty member goes unreported here, since nothing names it. The cases are free functions because
// EXPECT_NONFATAL_FAILURE cannot use local variables of the test around it.
void checkGrewACollaboratorByItsOldBlock() {
  const GrewACollaborator s;
  expectWhole("GrewACollaborator", s, {MEMBER(s, named)}, std::array{PLAIN(s, retries)});
}
// Two filled names and one plain make three, which is the right count, so only the check for
// repeated names can notice the missing member.
void checkGrewACollaboratorNamingAnotherTwice() {
  const GrewACollaborator s;
  expectWhole("GrewACollaborator", s, {MEMBER(s, named), MEMBER(s, named)}, std::array{PLAIN(s, retries)});
}
// The count is three and the names differ, so the one thing left to report is that `unnamed` is
// empty; "GrewACollaborator" has no row in the table.
void checkGrewACollaboratorNamed() {
  const GrewACollaborator s;
  expectWhole("GrewACollaborator", s, {MEMBER(s, named), MEMBER(s, unnamed)}, std::array{PLAIN(s, retries)});
}

// EXPECT_NONFATAL_FAILURE wants exactly one failure containing the text, so each line also shows
// that the other checks stay silent for its case. Changing the wording of a message in expectWhole
// or expectFilled means changing it here too.
TEST(FactoryCompleteness, ABlockThatLeavesACollaboratorUnnamedFails) {
  EXPECT_NONFATAL_FAILURE(checkGrewACollaboratorByItsOldBlock(), "GrewACollaborator has a member this block names");
  EXPECT_NONFATAL_FAILURE(checkGrewACollaboratorNamingAnotherTwice(), "GrewACollaborator.named is named twice");
  // Named, the count holds, and the empty collaborator is the one failure.
  EXPECT_NONFATAL_FAILURE(checkGrewACollaboratorNamed(), "GrewACollaborator.unnamed is empty");
}

// Each adapter gets its own scope: `built` keeps the object alive while `s` refers into it, and
// both are gone before the next one is made.
TEST(FactoryCompleteness, EveryCollaboratorOfWhatTheFactoryBuildsIsFilled) {
  platform::rx::bindMainSchedulerToQt();
  // Holds the factory to the end of the test; `factory` below is only a reference to it.
  auto made = test::makeBuilderTestFactory("factory-completeness");
  DIFactory& factory = *made;
  // The project and the user are empty models with just an id, which is enough for the two export
  // makers below that take them.
  ProjectViewModel project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  UserViewModel user = UserViewModel::initEmpty();
  user.id = "u1";
  {
    auto built = factory.makeHomeAdapter();
    // A reference and not a copy, so the members are read in place, as the factory left them.
    const auto& s = built->services;
    // Twenty-three filled names and one plain value, so the struct must have 24 members.
    // std::array deduces its own length, which gives expectWhole its Plain count.
    expectWhole("HomeAdapter", s, {
         MEMBER(s, observeProjects),
         MEMBER(s, tasksOfOrganization),
         MEMBER(s, ordersOfOrganization),
         MEMBER(s, keysOfProject),
         MEMBER(s, keysSavedHere),
         MEMBER(s, saveProject),
         MEMBER(s, deleteProject),
         MEMBER(s, saveAllProjectsUnder),
         MEMBER(s, saveKeyCountsPerProject),
         MEMBER(s, saveSelectedOrganization),
         MEMBER(s, saveSelectedProject),
         MEMBER(s, permissionsChanged),
         MEMBER(s, workAfterOrgChange),
         MEMBER(s, syncTokens),
         MEMBER(s, clearTempCache),
         MEMBER(s, deleteUser),
         MEMBER(s, anonymiseUser),
         MEMBER(s, removeDeviceToken),
         MEMBER(s, resetLocalState),
         MEMBER(s, signOut),
         MEMBER(s, pendingChanges),
         MEMBER(s, heldChanges),
         MEMBER(s, logError)}, std::array{PLAIN(s, signOutDelayMs)});
  }
  {
    auto built = factory.exports().makeCreateTemplateAdapter(project, user);
    const auto& s = built->dependencies;
    // With no second list Plain is 0, so the seven names must be the whole struct; even a new
    // number or flag in it fails until it is named with PLAIN.
    expectWhole("CreateTemplateAdapter", s, {
         MEMBER(s, keysWithAttributes),
         MEMBER(s, milestones),
         MEMBER(s, filterApplicator),
         MEMBER(s, newDocumentId),
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, computationScheduler)});
  }
  {
    // ExportWiring declares no maker for this adapter alone, so it is taken from the templates
    // list's view controller, built just for this.
    auto built = factory.exports().makeExportTemplatesViewController(project, user)->manageTemplatesAdapter;
    const auto& s = built->dependencies;
    expectWhole("ExportTemplatesAdapter", s, {
         MEMBER(s, entityStream),
         MEMBER(s, fetchEntities),
         MEMBER(s, save),
         MEMBER(s, update),
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler)});
  }
  {
    auto built = factory.exports().makeExportCompleteAdapter();
    const auto& s = built->dependencies;
    // dynamicPathParser is accepted by PLAIN, so its type is one isSet cannot judge; it counts
    // towards the twelve members but nothing is asked of it.
    expectWhole("ExportCompleteAdapter", s, {
         MEMBER(s, keysWithAttributes),
         MEMBER(s, milestones),
         MEMBER(s, userSettingsProvider),
         MEMBER(s, filterApplicator),
         MEMBER(s, masterFileExporter),
         MEMBER(s, fileDragInteraction),
         MEMBER(s, grantedFolder),
         MEMBER(s, rememberGrantedFolder),
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, computationScheduler)}, std::array{PLAIN(s, dynamicPathParser)});
  }
  {
    auto built = factory.makeCreateProjectAdapter();
    const auto& s = built->services;
    expectWhole("CreateProjectAdapter", s, {
         MEMBER(s, imageDropInteraction),
         MEMBER(s, urlToUIImageConverter),
         MEMBER(s, observeProject),
         MEMBER(s, fileTypeIdentifier),
         MEMBER(s, textUtils),
         MEMBER(s, fileCacher),
         MEMBER(s, urlPathEncoder),
         MEMBER(s, openLink),
         MEMBER(s, legacyCountryProvider),
         MEMBER(s, textEntryOptionsProvider),
         MEMBER(s, tavrineAnalytics),
         MEMBER(s, console)});
  }
  {
    auto built = factory.makeProjectActionAdapter();
    const auto& s = built->services;
    expectWhole("ProjectActionAdapter", s, {
         MEMBER(s, projectProvider),
         MEMBER(s, keyStatisticsCalculator),
         MEMBER(s, fetchIntegrations),
         MEMBER(s, runIntegration),
         MEMBER(s, saveSelectedProject),
         MEMBER(s, tavrineLogger),
         MEMBER(s, tavrineAnalytics)});
  }
  {
    auto built = factory.keyEditor().makeUpdateTranslationKeyAdapter();
    const auto& s = built->services;
    expectWhole("UpdateTranslationKeyAdapter", s, {
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, computationScheduler),
         MEMBER(s, userSettingsProvider),
         MEMBER(s, preferences),
         MEMBER(s, permissionResolver),
         MEMBER(s, entityIdGenerator),
         MEMBER(s, recordStreams),
         MEMBER(s, tasks),
         MEMBER(s, singularPluralSwitcher),
         MEMBER(s, mergeEmptyTranslations),
         MEMBER(s, translationValueHighlighter),
         MEMBER(s, pendingTaskDetector),
         MEMBER(s, keyComparer),
         MEMBER(s, translatability),
         MEMBER(s, textCapitalizer),
         MEMBER(s, textHighlighter),
         MEMBER(s, realtimeNotification),
         MEMBER(s, translationStateGenerator),
         MEMBER(s, customAttributeConverter),
         MEMBER(s, attributedTextComparer),
         MEMBER(s, localizableContentCreator),
         MEMBER(s, fileCacher),
         MEMBER(s, tavrineLogger),
         MEMBER(s, googleTranslateService),
         MEMBER(s, deeplTranslateService),
         MEMBER(s, chatGptTranslateService),
         MEMBER(s, memberName),
         MEMBER(s, dateText)}, std::array{PLAIN(s, maxAssetFileBytes)});
  }
  {
    auto built = factory.keyList().makeManageKeysAdapter();
    const auto& s = built->services;
    expectWhole("ManageKeysAdapter", s, {
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, computationScheduler),
         MEMBER(s, records),
         MEMBER(s, filterApplicator),
         MEMBER(s, keySearchUtils),
         MEMBER(s, unreadMentionDetector),
         MEMBER(s, logger)});
  }
  {
    auto built = factory.tasks().makeReviewTaskAdapter();
    const auto& s = built->services;
    // The delay only has to be named; its value is not checked.
    expectWhole("ReviewTaskAdapter", s, {
         MEMBER(s, projectMembers),
         MEMBER(s, emailService),
         MEMBER(s, percentFormatter)}, std::array{PLAIN(s, notifyDelay)});
  }
  {
    auto built = factory.tasks().makeCreateTaskAdapter();
    const auto& s = built->services;
    expectWhole("CreateTaskAdapter", s, {
         MEMBER(s, filterApplicator),
         MEMBER(s, translationKeys),
         MEMBER(s, milestones),
         MEMBER(s, computationScheduler),
         MEMBER(s, taskToJobsConverter)});
  }
  {
    auto built = factory.keyPages().makeKeyDiscussAdapter();
    const auto& s = built->services;
    // The clock stands among the members to fill although it may be empty: its type is a
    // collaborator's, so PLAIN would not compile. The table row under this exact object name is
    // what lets it pass.
    expectWhole("KeyDiscussAdapter", s, {
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, userSettingsProvider),
         MEMBER(s, projectMembers),
         MEMBER(s, messageStream),
         MEMBER(s, fetchMessages),
         MEMBER(s, fetchUsers),
         MEMBER(s, saveMessage),
         MEMBER(s, saveMention),
         MEMBER(s, postMentionRequests),
         MEMBER(s, entityIdGenerator),
         MEMBER(s, urlPathEncoder),
         MEMBER(s, fileCacher),
         MEMBER(s, logger),
         MEMBER(s, clock)}, std::array{PLAIN(s, supportUser)});
  }
  {
    auto built = factory.keyPages().makeKeyScreenshotsAdapter();
    const auto& s = built->services;
    expectWhole("KeyScreenshotsAdapter", s, {
         MEMBER(s, screenshotProvider),
         MEMBER(s, genericScheduler),
         MEMBER(s, networkScheduler),
         MEMBER(s, urlToUiImageConverter),
         MEMBER(s, entityIdGenerator),
         MEMBER(s, urlPathEncoder),
         MEMBER(s, userSettingsProvider),
         MEMBER(s, permissionResolver),
         MEMBER(s, fileCacher),
         MEMBER(s, clock)});
  }
  {
    auto built = factory.git().makeGitIntegrationRunner();
    const auto& s = built->dependencies;
    // makeExporter is only seen to be set here. The last test calls it and looks at the exporter
    // it returns.
    expectWhole("GitIntegrationRunner", s, {
         MEMBER(s, keysWithAttributes),
         MEMBER(s, milestones),
         MEMBER(s, readExportTemplate),
         MEMBER(s, makeExporter),
         MEMBER(s, filterApplicator),
         MEMBER(s, fileCacher),
         MEMBER(s, remoteFileStorage),
         MEMBER(s, githubPRService),
         MEMBER(s, backgroundTaskRunner),
         MEMBER(s, networkScheduler),
         MEMBER(s, exportScheduler),
         MEMBER(s, clock)});
  }
}

// The factory's own services, made at its construction, and the record
// providers it makes on first read.
// It reads the providers only the sign-out clean-up reads, too.
TAVRINE_CLEAN_UP_READS_BEGIN
TEST(FactoryCompleteness, TheFactorysServicesAndProvidersAreAllMade) {
  platform::rx::bindMainSchedulerToQt();
  auto made = test::makeBuilderTestFactory("factory-completeness-own");
  DIFactory& f = *made;
  // Goes through expectFilled, not expectWhole, so members are not counted: a new service of the
  // factory is checked only once it is added to this list. givenStripeCustomerIdProvider may be
  // empty by its row in the table.
  expectFilled("DIFactory", {
      MEMBER(f, firestoreReference),
      MEMBER(f, countryProvider),
      MEMBER(f, tavrineRoles),
      MEMBER(f, permissionDecoder),
      MEMBER(f, sharedSignedInResponder),
      MEMBER(f, remoteConfig),
      MEMBER(f, sharedOnboardingState),
      MEMBER(f, networkQueue),
      MEMBER(f, computationQueue),
      MEMBER(f, keysIoQueue),
      MEMBER(f, keysImported),
      MEMBER(f, keysSaved),
      MEMBER(f, keySavesRefused),
      MEMBER(f, tavrineLogger),
      MEMBER(f, userDefaults),
      MEMBER(f, keychain),
      MEMBER(f, userSettingsProvider),
      MEMBER(f, featureFlagProvider),
      MEMBER(f, remoteSync),
      MEMBER(f, httpClient),
      MEMBER(f, firebaseAuth),
      MEMBER(f, phoneAuthProvider),
      MEMBER(f, batchCreator1),
      MEMBER(f, batchCreator2),
      MEMBER(f, batchCreator3),
      MEMBER(f, batchCreator4),
      MEMBER(f, permissionResolver),
      MEMBER(f, signedInResponder),
      MEMBER(f, userProvider),
      MEMBER(f, userProvider2),
      MEMBER(f, sharedAuthenticator),
      MEMBER(f, fileCacher),
      MEMBER(f, textUtils),
      MEMBER(f, entityIdGenerator),
      MEMBER(f, givenStripeCustomerIdProvider),
      MEMBER(f, fileCacherIOScheduler),
      MEMBER(f, genericScheduler),
      MEMBER(f, computationScheduler),
      MEMBER(f, networkScheduler),
      MEMBER(f, keysIoScheduler)});
  // Every getter is called while the list is being built, so all these providers are made before
  // the first is checked. The parentheses in the names tell a getter from a field in a failure,
  // and a table row for one would have to include them.
  expectFilled("DIFactory", {
      Member{"organizationProvider2()", isSet(f.organizationProvider2())},
      Member{"mentionProvider()", isSet(f.mentionProvider())},
      Member{"keyMessageProvider()", isSet(f.keyMessageProvider())},
      Member{"filterProvider2()", isSet(f.filterProvider2())},
      Member{"exportTemplateProvider()", isSet(f.exportTemplateProvider())},
      Member{"billingAddressProvider2()", isSet(f.billingAddressProvider2())},
      Member{"translationKeyDbProvider()", isSet(f.translationKeyDbProvider())},
      Member{"notificationTokenProvider()", isSet(f.notificationTokenProvider())},
      Member{"tagProvider2()", isSet(f.tagProvider2())},
      Member{"statusProvider2()", isSet(f.statusProvider2())},
      Member{"termProvider2()", isSet(f.termProvider2())},
      Member{"platformProvider2()", isSet(f.platformProvider2())},
      Member{"featureProvider2()", isSet(f.featureProvider2())},
      Member{"screenshotProvider2()", isSet(f.screenshotProvider2())},
      Member{"milestoneProvider()", isSet(f.milestoneProvider())},
      Member{"translationKeyProvider()", isSet(f.translationKeyProvider())},
      Member{"translationKeyProvider2()", isSet(f.translationKeyProvider2())},
      Member{"projectProvider()", isSet(f.projectProvider())},
      Member{"organizationProvider()", isSet(f.organizationProvider())},
      Member{"messageProvider()", isSet(f.messageProvider())},
      Member{"threadProvider()", isSet(f.threadProvider())},
      Member{"screenshotProvider()", isSet(f.screenshotProvider())},
      Member{"billingAddressProvider()", isSet(f.billingAddressProvider())},
      Member{"appVersionProvider()", isSet(f.appVersionProvider())}});
  // These are reached through the factory's account member, and the object name is chosen here, so
  // a failure reads as AccountServices and not as DIFactory.
  expectFilled("AccountServices", {MEMBER(f.account, permissionResolver), MEMBER(f.account, userSettingsProvider),
                                   MEMBER(f.account, entityIdGenerator)});
}

// A whole exporter: a generator of its own for every format, and the asset
// projects' exporter with its document source, its blanks and its folder.
TAVRINE_CLEAN_UP_READS_END

TEST(FactoryCompleteness, TheExportersOfAScreenAndOfAGitRunAreWhole) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("factory-completeness-export");
  // A reference into the factory, which therefore has to outlive every use of the wiring below.
  const auto& wiring = factory->exports();
  const auto exporter = wiring.makeMasterFileExporter();
  const auto& g = exporter->fileGenerators();
  // Nine generators and no plain values: a generator added for another format fails the count
  // until it is named here.
  expectWhole("MasterFileExporterImpl", g,
              {MEMBER(g, strings), MEMBER(g, stringsDict), MEMBER(g, androidXml), MEMBER(g, csv), MEMBER(g, json),
               MEMBER(g, xliff), MEMBER(g, resw), MEMBER(g, po), MEMBER(g, stringCatalog)});
  // The cast gives null both for an empty pointer and for a generator of another class.
  auto assets = std::dynamic_pointer_cast<LocalizedAssetGeneratorImpl>(exporter->localizedAssetGenerator());
  // Fatal, unlike the checks on single members, because the following lines dereference the
  // pointer.
  ASSERT_TRUE(assets) << "MasterFileExporterImpl.localizedAssetGenerator is empty";
  auto source = std::dynamic_pointer_cast<RemoteDocumentSource>(assets->documentSource());
  ASSERT_TRUE(source) << "LocalizedAssetGeneratorImpl.documentSource is empty";
  EXPECT_TRUE(source->remoteFileStorage()) << "RemoteDocumentSource.remoteFileStorage is empty";
  EXPECT_TRUE(assets->emptyTranslationsGenerator()) << "LocalizedAssetGeneratorImpl.emptyTranslationsGenerator is empty";
  // Only the folder is compared, not the archive's file name: for cache/tmp/a.zip, parent_path()
  // is cache/tmp.
  EXPECT_EQ(assets->temporaryArchivePath().parent_path(), factory->fileCacher->tempCacheDirectory());

  // Nothing is shared between two exporters, nor between an exporter's parts.
  const auto other = wiring.makeMasterFileExporter();
  // Compares addresses. Both exporters are still held, so an address cannot have been reused and
  // different pointers mean different objects. The CSV generator stands in for the other formats,
  // which are not compared.
  EXPECT_NE(other->fileGenerators().csv, g.csv);
  EXPECT_NE(other->localizedAssetGenerator(), exporter->localizedAssetGenerator());
  // The casts are not checked again for the second exporter; they rely on it coming from the same
  // maker as the first, whose parts were asserted above.
  EXPECT_NE(std::dynamic_pointer_cast<RemoteDocumentSource>(
                std::dynamic_pointer_cast<LocalizedAssetGeneratorImpl>(other->localizedAssetGenerator())->documentSource())
                ->remoteFileStorage(),
            source->remoteFileStorage());

  // The run screen's two exporters and a Git run's are such whole ones.
  const auto adapter = wiring.makeExportCompleteAdapter();
  // The cast shows that the screen's exporter is the full implementation, and gives access to its
  // asset generator.
  auto screens = std::dynamic_pointer_cast<MasterFileExporterImpl>(adapter->dependencies.masterFileExporter);
  ASSERT_TRUE(screens);
  EXPECT_TRUE(screens->localizedAssetGenerator());
  const auto run = factory->git().makeGitIntegrationRunner();
  // Fatal, because calling an empty std::function on the next line would throw.
  ASSERT_TRUE(run->dependencies.makeExporter);
  // Runs the maker, so this covers what it returns and not merely that it is set.
  EXPECT_TRUE(run->dependencies.makeExporter()->localizedAssetGenerator());
}

}  // namespace factory_completeness
}  // namespace tavrine
