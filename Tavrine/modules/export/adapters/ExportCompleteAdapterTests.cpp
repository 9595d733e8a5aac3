/*
 * Tests export runs from load to their result, and the rows the issues list makes of failed
 * results. The fixture's adapters use schedulers that run work inline, so load, save or newly
 * accepted keys have taken full effect when the call returns. What the relays report goes into
 * lists that tests compare whole, which checks order and absence as well as presence. Grants,
 * exporters and lists belong to the fixture, so adapters made in one test share them. One test
 * swaps in the real exporter and reads back the files it wrote.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <optional>
#include <string>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"
#include "Tavrine/modules/export/adapters/ExportErrorsAdapter.h"
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"
#include "Tavrine/modules/export/adapters/ExportRunTestSupport.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/strings/Strings.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace export_complete_adapter_tests {

namespace rx = platform::rx;
using test::exportKey;
using test::exportLanguage;
using Keys = std::vector<TranslationKeyViewModel>;

using exporttest::exportTemplate;
using exporttest::FakeExporter;
using exporttest::FakeSettings;
using exporttest::PrefixFilter;
using exporttest::project;

// Counters in the fakes and the recorded lists run on when a test makes a further adapter, so
// loops either clear them or compare with a count taken just before the step.
class ExportCompleteAdapterTest : public ::testing::Test {
 protected:
  // Subscribes before handing the adapter out: publish relays do not replay, and with inline
  // schedulers a run can be over when load returns, so a later subscription would miss its events.
  // `runner` replaces the fake exporter for deliveries; the drag-out keeps its own fake.
  std::shared_ptr<ExportCompleteAdapter> make(ExportTemplateViewModel t, std::shared_ptr<MasterFileExporter> runner = nullptr) {
    ExportCompleteAdapter::Dependencies d;
    d.keysWithAttributes = [this](const std::string&, const std::string&) {
      // Counts requests for the key list, not the lists that arrive: a new value in `keys` reaches
      // the subscriber without another call here.
      ++keyReads;
      return keys.asObservable();
    };
    d.milestones = [this](const std::string&) { return milestones.asObservable(); };
    d.userSettingsProvider = settings;
    d.filterApplicator = std::make_shared<PrefixFilter>();
    d.masterFileExporter = runner ? runner : exporter;
    d.fileDragInteraction = std::make_shared<ExportFileDragInteraction>(dragExporter);
    // Answers for the exact project and template pair. Where one template's folder serves another
    // template, that comes from what the adapter looks up and stores, not from this lookup.
    d.grantedFolder = [this](const std::string& p, const std::string& t) -> std::optional<std::filesystem::path> {
      auto it = grants.find(p + "|" + t);
      if (it == grants.end()) return std::nullopt;
      return it->second;
    };
    d.rememberGrantedFolder = [this](const std::string& p, const std::string& t, const std::filesystem::path& f) {
      grants[p + "|" + t] = f;
    };
    // A fixed home makes ~ paths the same on any machine: ~/Exports becomes /home/me/Exports.
    d.dynamicPathParser = DynamicPathParserImpl("/home/me");
    d.genericScheduler = d.networkScheduler = d.computationScheduler = rx::ImmediateScheduler::instance();
    auto a = std::make_shared<ExportCompleteAdapter>(std::move(d));
    a->setTemplate(std::move(t));
    a->loadingMessage.asObservable().subscribe([this](LoadingMessage m) { messages.push_back(m); }).disposed(bag);
    a->exportReadyRelay.asObservable()
        .subscribe([this](const std::pair<ProjectKeyType, ExportFileDelivery>& r) {
          events.push_back("ready");
          ready.push_back(r.second);
        })
        .disposed(bag);
    a->fileDragInteractionRelay.asObservable()
        .subscribe([this](const std::shared_ptr<ExportFileDragInteraction>&) { events.push_back("drag"); })
        .disposed(bag);
    a->requestAccessToBaseFolderRelay.asObservable()
        .subscribe([this](const std::filesystem::path& f) { asked.push_back(f); })
        .disposed(bag);
    a->exportProcessTrackingRelay.asObservable()
        .subscribe([this](const std::shared_ptr<ExportProgress>&) { events.push_back("progress"); })
        .disposed(bag);
    a->editableTextExportResultRelay.asObservable()
        .subscribe([this](const EditableTextExportResult&) { events.push_back("text result"); })
        .disposed(bag);
    a->localizableContentExportResultRelay.asObservable()
        .subscribe([this](const LocalizableContentExportResult&) { events.push_back("asset result"); })
        .disposed(bag);
    a->errorAlertForLocalizableContent.asObservable()
        .subscribe([this](std::exception_ptr) { events.push_back("run error"); })
        .disposed(bag);
    a->infoAlert.asObservable().subscribe([this](const InfoAlert& i) { infos.push_back(i.title); }).disposed(bag);
    a->errorAlerts.asObservable().subscribe([this](std::exception_ptr) { events.push_back("alert"); }).disposed(bag);
    return a;
  }

  rx::DisposeBag bag;
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<FakeExporter> exporter = std::make_shared<FakeExporter>();
  // A fake apart from the delivery's, so a test can tell which of the two was configured.
  std::shared_ptr<FakeExporter> dragExporter = std::make_shared<FakeExporter>();
  // The middle key is the one the filter drops, which shows that the keys left keep their order. A
  // behaviour relay hands its present value to a new subscriber, so load finds keys without a
  // further accept.
  rx::BehaviorRelay<Keys> keys{Keys{exportKey("in.a", {}), exportKey("out.b", {}), exportKey("in.c", {})}};
  rx::BehaviorRelay<std::vector<MilestoneViewModel>> milestones{std::vector<MilestoneViewModel>{}};
  // Keyed "project|template". It outlives a single adapter, so a second one finds what the first
  // remembered.
  std::map<std::string, std::filesystem::path> grants;
  int keyReads = 0;
  std::vector<LoadingMessage> messages;
  // Several relays write into `events`, so the order across them can be checked, not just the
  // order within one.
  std::vector<std::string> events, infos;
  std::vector<ExportFileDelivery> ready;
  std::vector<std::filesystem::path> asked;
};

TEST_F(ExportCompleteAdapterTest, ZipArchiveOffersTheDragOutAndWritesIntoAPickedFolder) {
  auto t = exportTemplate(ExportFileDelivery::zipArchive);
  t.filter = FilterViewModel::makeEmpty();
  auto adapter = make(t);
  settings->project.accept(project("p1"));
  adapter->load();

  EXPECT_EQ(messages, (std::vector<LoadingMessage>{LoadingMessage::preparingTranslations, LoadingMessage::hide}));
  // Asserting the whole list also proves that an archive of text keys starts no tracked export:
  // neither "progress" nor a result appears.
  EXPECT_EQ(events, (std::vector<std::string>{"drag", "ready"}));
  // Both exporters get the filtered keys in order and the languages the project has.
  for (const auto* e : {exporter.get(), dragExporter.get()}) {
    EXPECT_EQ(e->configuredKeys, (std::vector<std::string>{"in.a", "in.c"}));
    EXPECT_EQ(e->configuredLanguages, (std::vector<std::string>{"en", "de"}));
  }
  EXPECT_EQ(exporter->textExports, 0);  // nothing is written before a drag or a pick

  adapter->saveZipArchive("/tmp/picked");
  EXPECT_EQ(exporter->zipFolders, (std::vector<std::filesystem::path>{"/tmp/picked"}));
  EXPECT_EQ(infos, (std::vector<std::string>{platform::strings::localized("title_complete")}));
  // Set after a successful save, so the same call now fails. A failed archive is told through the
  // general error alerts ("alert"), not through the relay for failed runs ("run error").
  exporter->failure = std::make_exception_ptr(TavrineError::zipFileCannotBeCreated());
  adapter->saveZipArchive("/tmp/picked");
  EXPECT_EQ(events.back(), "alert");

  // New keys compute the scope again and start another run.
  keys.accept(Keys{exportKey("in.z", {})});
  EXPECT_EQ(exporter->configuredKeys, (std::vector<std::string>{"in.z"}));
  // A second run is wanted here because preparing an archive writes no files by itself; a folder
  // run is not repeated when keys come again.
  EXPECT_EQ(std::count(events.begin(), events.end(), "drag"), 2);
}

TEST_F(ExportCompleteAdapterTest, AFolderDeliveryRunsOnlyIntoAGrantedFolder) {
  auto adapter = make(exportTemplate(ExportFileDelivery::fileSystem, "~/Exports/{project_name}/{locale_id}.json"));
  exporter->textResult.numberOfFilesWithoutIssues = 2;
  settings->project.accept(project("p1"));
  adapter->load();
  // The folder ends before the first part that holds a placeholder:
  // ~/Exports/{project_name}/{locale_id}.json gives /home/me/Exports, so one grant serves whatever
  // the project is called.
  ASSERT_EQ(asked, (std::vector<std::filesystem::path>{"/home/me/Exports"}));
  // Not even "ready" is reported while the folder is missing; the request is all the screen gets.
  EXPECT_TRUE(events.empty());

  // A folder that does not hold the template's folder is asked for again.
  adapter->save("/home/me/Elsewhere");
  EXPECT_EQ(asked.size(), 2u);
  // The pick is kept as the user's selection even though it does not cover /home/me/Exports and
  // the run did not start.
  EXPECT_EQ(adapter->userSelectedUrlForExportPermissions(), std::filesystem::path("/home/me/Elsewhere"));
  EXPECT_EQ(exporter->textExports, 0);

  adapter->save("/home/me");
  // What is remembered is the folder picked, here a parent of the one asked for. Holding the run's
  // folder is enough; it need not be equal.
  EXPECT_EQ(grants.at("p1|t1"), std::filesystem::path("/home/me"));
  EXPECT_EQ(events, (std::vector<std::string>{"ready", "progress", "text result"}));
  EXPECT_EQ(exporter->textExports, 1);

  // Remembered: the next run of the template goes straight on.
  auto again = make(exportTemplate(ExportFileDelivery::fileSystem, "~/Exports/{project_name}/{locale_id}.json"));
  again->load();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(exporter->textExports, 2);

  // A one-time export is a new template each run: the project's folder serves it too ...
  auto once = exportTemplate(ExportFileDelivery::fileSystem, "~/Exports/{project_name}/{locale_id}.json");
  // The new id has no entry "p1|once-1", so going on without a question depends on the folder last
  // granted for the project.
  once.id = "once-1";
  make(once)->load();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(exporter->textExports, 3);
  // ... while one that writes outside it still asks, and another project has no grant.
  once.id = "once-2";
  once.fileDeliveryOptions.dynamicPath = "/srv/out/{locale_id}.json";
  make(once)->load();
  EXPECT_EQ(asked.size(), 3u);
  settings->project.accept(project("p2"));
  once.fileDeliveryOptions.dynamicPath = "~/Exports/{project_name}/{locale_id}.json";
  // Read after p2 is selected, because adapters made earlier in this test are still alive and may
  // ask for p2 themselves. The check below then counts just the request of the new one.
  const auto askedBefore = asked.size();
  make(once)->load();
  EXPECT_GT(asked.size(), askedBefore);
  // Still 3: p1's grant of /home/me holds the path, yet it does not count for p2, neither for the
  // new adapter nor for the earlier ones.
  EXPECT_EQ(exporter->textExports, 3);
}

// The keys and the project come again while a folder run goes on (the cache's, then the server's):
// the files are written and the result told once; a request for the folder is made once too, and
// the run it lets go on writes the keys that came last.
TEST_F(ExportCompleteAdapterTest, KeysThatComeAgainDoNotWriteAFolderRunsFilesTwice) {
  // With a grant the export runs inside load, before the keys come again; without one it waits for
  // save, after they came. Both orders must end in a single export.
  for (const bool grantedBefore : {true, false}) {
    SCOPED_TRACE(grantedBefore ? "granted" : "asked");
    grants.clear();
    if (grantedBefore) grants["p1|t1"] = "/home/me";
    events.clear();
    asked.clear();
    messages.clear();
    // The fake exporter lives through both rounds, so its count is compared with this start value.
    const auto runs = exporter->textExports;
    auto adapter = make(exportTemplate(ExportFileDelivery::fileSystem, "~/Exports/{locale_id}.json"));
    settings->project.accept(project("p1"));
    adapter->load();
    keys.accept(Keys{exportKey("in.a", {}), exportKey("in.b", {})});
    settings->project.accept(project("p1"));
    EXPECT_EQ(asked.size(), grantedBefore ? 0u : 1u);
    if (!grantedBefore) adapter->save("/home/me");
    EXPECT_EQ(exporter->textExports, runs + 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "text result"), 1);
    // In the granted round the files were written before these keys arrived, so this shows that
    // the exporter is still configured with the newest keys although no second export starts.
    EXPECT_EQ(exporter->configuredKeys, (std::vector<std::string>{"in.a", "in.b"}));
    // Keys that arrive after the run has begun must not leave a loading message on screen.
    EXPECT_EQ(messages.back(), LoadingMessage::hide);
  }
}

TEST_F(ExportCompleteAdapterTest, ARelativePathTemplateLiesInThePickedFolderNotAtTheRoot) {
  auto adapter = make(exportTemplate(ExportFileDelivery::fileSystem, " out/{locale_id}.json"));
  settings->project.accept(project("p1"));
  adapter->load();
  // Any folder will do: the relative part is what the prompt names.
  ASSERT_EQ(asked, (std::vector<std::filesystem::path>{"out"}));
  EXPECT_EQ(exporter->textExports, 0);

  adapter->save("/home/me/Work");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(exporter->textExports, 1);
  // The leading space of the template is dropped and the rest is joined to the pick: /home/me/Work
  // plus out/{locale_id}.json.
  EXPECT_EQ(exporter->configuredDelivery.dynamicPath, "/home/me/Work/out/{locale_id}.json");

  // Absolute templates are written where they say.
  auto absolute = make(exportTemplate(ExportFileDelivery::fileSystem, "/home/me/Work/abs/{locale_id}.json"));
  absolute->load();
  EXPECT_EQ(exporter->configuredDelivery.dynamicPath, "/home/me/Work/abs/{locale_id}.json");

  // A relative template that climbs out of the picked folder is not run there.
  const auto runs = exporter->textExports;
  // Placed in the granted /home/me/Work, the path becomes /home/me/Work/../up, which really lies
  // in /home/me/up, outside the grant. Comparing the leading text alone would let it through.
  auto climbing = make(exportTemplate(ExportFileDelivery::fileSystem, "../up/{locale_id}.json"));
  climbing->load();
  EXPECT_EQ(exporter->textExports, runs);
  // The request names the joined path with its ".." kept, not a shortened form.
  EXPECT_EQ(asked.back(), std::filesystem::path("/home/me/Work/../up"));
}

// A folder chosen instead of the run's own: what each path names below the run's folder goes
// below the chosen one, the base file's path too.
TEST_F(ExportCompleteAdapterTest, AFolderChosenInsteadTakesWhatThePathNamesBelowItsOwnFolder) {
  struct Case {
    std::string path;
    std::optional<std::string> base;
    std::string expected;
    std::optional<std::string> expectedBase;
  };
  // In the first case the run's folder is /home/me/Documents, so
  // {project_name}/src/{locale_id}.json is what moves below /tmp/x. A relative path has no run's
  // folder to cut off and moves whole. In the last case the first part is already a placeholder,
  // so the folder is / and everything after it is kept.
  const Case cases[] = {
      {"~/Documents/{project_name}/src/{locale_id}.json", std::nullopt, "/tmp/x/{project_name}/src/{locale_id}.json", std::nullopt},
      // Far apart: cut at the one folder holding both, so the base file keeps its own place.
      {"/srv//exports/{locale_id}.json", "~/Documents/base/en.json", "/tmp/x/srv/exports/{locale_id}.json",
       "/tmp/x/home/me/Documents/base/en.json"},
      {" out/{locale_id}.json", std::nullopt, "/tmp/x/out/{locale_id}.json", std::nullopt},
      {"/{project_name}/{locale_id}.json", std::nullopt, "/tmp/x/{project_name}/{locale_id}.json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto t = exportTemplate(ExportFileDelivery::fileSystem, c.path);
    t.fileDeliveryOptions.baseDynamicPath = c.base;
    auto adapter = make(t);
    settings->project.accept(project("p1"));
    adapter->load();
    // Taken after load, so that the one export expected below is the one that choosing the folder
    // starts at once, with no save in between.
    const auto runs = exporter->textExports;
    adapter->exportIntoFolderInstead("/tmp/x");
    // Stops the test if nothing ran, since the paths checked next would then be left from an
    // earlier case.
    ASSERT_EQ(exporter->textExports, runs + 1);
    EXPECT_EQ(exporter->configuredDelivery.dynamicPath, c.expected);
    EXPECT_EQ(exporter->configuredDelivery.baseDynamicPath, c.expectedBase);
  }
}

// Real runs of templates of each kind into another folder: the run asks for the one folder that
// holds all its paths, and every file written keeps what its path names below that folder.
TEST_F(ExportCompleteAdapterTest, IntoAnotherFolderEveryFileKeepsItsPathBelowTheFolderTheRunAskedFor) {
  // `asked` is the folder the run must request; `files` are the paths expected below the chosen
  // folder.
  struct Case {
    const char* name;
    SupportedExportFile format;
    std::string path;
    std::optional<std::string> base;
    std::filesystem::path asked;
    std::set<std::string> files;
  };
  // The folder is cut at whole parts: values-{android_language_tag} is left out entirely, and with
  // the base file's values folder the two share /home/me/out/android. Where a base path is given,
  // English goes there and gets no file from the other path; with one path it is written beside
  // the rest as en.po. Paths that share nothing but / keep their full place, as in
  // srv/exports/de.json.
  const Case cases[] = {
      {"Android", SupportedExportFile::androidXml, "~/out/android/values-{android_language_tag}/{table_name}.xml",
       "~/out/android/values/{table_name}.xml", "/home/me/out/android",
       {"values-b+de/strings.xml", "values-b+fr/strings.xml", "values/strings.xml"}},
      {"Apple", SupportedExportFile::appleStrings, "~/out/ios/{locale_id}.lproj/{table_name}.strings",
       "~/out/ios/Base.lproj/{table_name}.strings", "/home/me/out/ios",
       {"Base.lproj/Localizable.strings", "de.lproj/Localizable.strings", "fr.lproj/Localizable.strings"}},
      {"PO, one path", SupportedExportFile::unrealEnginePo, " ~/out/po/{locale_id}.po", std::nullopt, "/home/me/out/po",
       {"de.po", "en.po", "fr.po"}},
      {"PO, a base file beside the folders", SupportedExportFile::unrealEnginePo, "~/out/po/{locale_id}/Game.po",
       "~/out/po/Game.po", "/home/me/out/po", {"de/Game.po", "fr/Game.po", "Game.po"}},
      {"paths far apart", SupportedExportFile::json, "/srv/exports/{locale_id}.json", "~/base/en.json", "/",
       {"srv/exports/de.json", "srv/exports/fr.json", "home/me/base/en.json"}},
  };
  // The key has text in all three languages, so there is something to write for each file.
  keys.accept(Keys{exportKey("in.a", {{"en", PluralForm::other, "A"}, {"de", PluralForm::other, "Ah"},
                                      {"fr", PluralForm::other, "Ha"}})});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chosen = test::makeTempDir("export-instead");
    // A grant left over that covers the path would let load run at once, and the exporter used
    // here really writes to disk.
    grants.clear();
    asked.clear();
    auto t = exportTemplate(ExportFileDelivery::fileSystem, c.path);
    t.fileFormat = c.format;
    t.exportOptions = defaultExportOptions(c.format);
    t.languages = {exportLanguage("en"), exportLanguage("de"), exportLanguage("fr")};
    t.fileDeliveryOptions.baseDynamicPath = c.base;
    // This exporter resolves paths with a parser of its own; it gets the same home as the
    // adapter's, so ~ means the same folder to both.
    auto runner = std::make_shared<MasterFileExporterImpl>(nullptr, DynamicPathParserImpl("/home/me"));
    auto adapter = make(t, runner);
    settings->project.accept(project("p1"));
    adapter->load();
    ASSERT_EQ(asked, std::vector<std::filesystem::path>{c.asked});

    adapter->exportIntoFolderInstead(chosen);
    // The folder chosen instead counts as permitted: it brings no second request.
    EXPECT_EQ(asked.size(), 1u) << asked.back();
    // Directory iteration has no set order, hence a set. Comparing it whole also catches files
    // that should not be there.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(chosen))
      if (entry.is_regular_file()) written.insert(std::filesystem::relative(entry.path(), chosen).string());
    EXPECT_EQ(written, c.files);
  }
}

TEST_F(ExportCompleteAdapterTest, FailuresAndCancellationsReachTheErrorArea) {
  // The root holds any absolute path, so the run goes straight on to the exporter.
  grants["p1|t1"] = "/";
  exporter->failure = std::make_exception_ptr(TavrineError::jobCanceled());
  auto adapter = make(exportTemplate(ExportFileDelivery::fileSystem, "/out/{locale_id}.json"));
  settings->project.accept(project("p1"));
  adapter->load();
  // A cancelled run ends in the same relay as a failed one, and no result follows. Despite its
  // name, that relay carries the errors of text projects too.
  EXPECT_EQ(events, (std::vector<std::string>{"ready", "progress", "run error"}));
}

TEST_F(ExportCompleteAdapterTest, DeliveriesByProjectKind) {
  // With a Git delivery a text project reports "ready" and an asset project nothing at all. An
  // archive of assets is exported at once, with progress, instead of waiting for a drag or a pick,
  // and needs no granted folder.
  const struct {
    ProjectKeyType keyType;
    ExportFileDelivery delivery;
    std::vector<std::string> expected;
  } cases[] = {
      {ProjectKeyType::editableText, ExportFileDelivery::gitRepository, {"ready"}},
      {ProjectKeyType::localizableAssets, ExportFileDelivery::gitRepository, {}},
      {ProjectKeyType::localizableAssets, ExportFileDelivery::zipArchive, {"ready", "progress", "asset result"}},
  };
  for (const auto& c : cases) {
    events.clear();
    auto adapter = make(exportTemplate(c.delivery));
    settings->project.accept(project("p1", c.keyType));
    adapter->load();
    EXPECT_EQ(events, c.expected) << toRaw(c.delivery);
  }
}

TEST_F(ExportCompleteAdapterTest, KeysFromTheWizardAreNotCountedAgain) {
  auto adapter = make(exportTemplate(ExportFileDelivery::zipArchive));
  adapter->setKnownKeysInScope(Keys{exportKey("w1", {})});
  settings->project.accept(project("p1"));
  adapter->load();
  EXPECT_EQ(keyReads, 0);
  // With the keys known there is nothing to prepare, but the hide message is still sent.
  EXPECT_EQ(messages, (std::vector<LoadingMessage>{LoadingMessage::hide}));
  EXPECT_EQ(exporter->configuredKeys, (std::vector<std::string>{"w1"}));

  // Another project runs the same template with the stored keys.
  settings->project.accept(project("p2"));
  // The adapter keeps listening after load: selecting p2 configures the exporter again without
  // another call.
  EXPECT_EQ(exporter->configuredProject, "p2");
  EXPECT_EQ(exporter->configuredKeys, (std::vector<std::string>{"w1"}));
  EXPECT_EQ(keyReads, 0);
}

TEST_F(ExportCompleteAdapterTest, WithoutATemplateNothingRuns) {
  // The empty template is also the value the adapter starts with, so this equals calling load
  // before setTemplate.
  auto adapter = make(ExportTemplateViewModel::initEmpty());
  settings->project.accept(project("p1"));
  adapter->load();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(exporter->configureCount, 0);
}

TEST(ExportIssuesList, RowsOfFailedFilesAndKeys) {
  // The list base is never bound here: the screen reads the rows alone.
  ExportErrorsAdapter issues(rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), nullptr, nullptr,
                             nullptr);
  EXPECT_TRUE(issues.rows().empty());  // text keys without a result

  EditableTextExportResult text;
  // A failed file gives a row of its own: the language in the title, the result and the path in
  // the line. The successful file recorded next gives none.
  text.record({exportLanguage("de"), SupportedExportFile::json, std::nullopt, "/out/my files/de.json"},
              SingleContentExportResult::fileEncodingFailed);
  text.record({exportLanguage("en"), SupportedExportFile::json, std::nullopt, "/out/en.json"},
              SingleContentExportResult::success);
  text.leftOutEntries = {"/out/de.po: bad: why"};  // written without it, and said so
  issues.editableTextExportResult = text;
  issues.keysWithExportResults = {KeyWithExportResults{exportKey("k", {}), {}, true}};  // not shown for text keys
  const auto rows = issues.rows();
  // One row for the failed file, then one for the left-out entries, although the file they belong
  // to was not recorded as failed.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].title, platform::strings::localized("title_left_out_of_the_file"));
  EXPECT_EQ(rows[1].lines, (std::vector<std::string>{"/out/de.po: bad: why"}));
  EXPECT_EQ(rows[0].title, platform::strings::localized("title_file_name") + ": " +
                               exportLanguage("de").localizedNameAndIdentifier);
  EXPECT_EQ(rows[0].lines, (std::vector<std::string>{name(SingleContentExportResult::fileEncodingFailed) +
                                                     " @ /out/my files/de.json"}));

  // The kind of project picks the source of the rows: the text result is still set, but from here
  // on just the keys count.
  issues.keyType = ProjectKeyType::localizableAssets;
  issues.keysWithExportResults = {
      {exportKey("fine", {}), {{"en", SingleContentExportResult::success}}, false},
      {exportKey("broken", {}),
       {{"en", SingleContentExportResult::success}, {"de", SingleContentExportResult::fileCannotBeWritten}},
       true},
  };
  const auto keyRows = issues.rows();
  ASSERT_EQ(keyRows.size(), 1u);
  EXPECT_EQ(keyRows[0].title, "broken");
  // Within a failed key, languages that went well are left out, so "en" has no line.
  EXPECT_EQ(keyRows[0].lines,
            (std::vector<std::string>{"de: " + name(SingleContentExportResult::fileCannotBeWritten)}));
}

}  // namespace export_complete_adapter_tests
}  // namespace tavrine
