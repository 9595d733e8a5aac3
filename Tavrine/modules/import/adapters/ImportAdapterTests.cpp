/*
 * Exercises the import screen's adapters without a window: fakes stand behind them and the tests
 * check what they publish. Many cases share one fixture, which runs an ImportAdapter on immediate
 * schedulers and collects its relays in vectors, so a test drops files, gives them languages,
 * calls startImport and reads the result on the next line. A write gate shared by the adapter and
 * a store wrapper is where cancelling and writing meet. One case instead runs the importer on real
 * queues and uses promises to hold its reader at a chosen key. Others check the reading of dropped
 * items against a temporary folder on disk, and the language offer, format list and result texts
 * by themselves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Tavrine/modules/import/adapters/FileTypeSelectionAdapter.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/adapters/ImportResultsAdapter.h"
#include "Tavrine/modules/import/adapters/ImportWriteGate.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishSubject.h"
#include "platform/strings/Strings.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace import_adapter_tests {

namespace rx = platform::rx;
namespace fs = std::filesystem;
using U = SupportedFileUti;
using F = SupportedImportFile;

// Finds no language in any file, so a dropped strings file has none until a test sends one through
// languageSelectionSubject. The form validity checks rest on that.
class NoLanguage : public FileLanguageAnalyzer {
 public:
  KnownLanguage determineLanguage(SupportedImportFile, std::string_view) const override {
    return KnownLanguage::makeUnknown();
  }
  KnownLanguage language(std::string_view) const override { return KnownLanguage::makeUnknown(); }
};

// Answers each import with what the test put in `next`, and keeps what it was given.
class FakeImporter : public MasterFileImporter {
 public:
  // Empty means there is nothing to import, which the adapter treats as a quiet end and not as an
  // error. The value stays after a call, so a test that starts several imports sets it anew when
  // the answer should differ.
  std::optional<rx::Observable<ImportOutcome>> next;
  std::vector<ImportFileViewModel> given;
  std::optional<KeyMergingStrategy> strategy;
  std::vector<KnownLanguage> added;
  std::optional<rx::Observable<ImportOutcome>> importFiles(const std::vector<ImportFileViewModel>& files,
                                                           KeyMergingStrategy s) override {
    given = files;
    strategy = s;
    return next;
  }
  std::optional<rx::Observable<ImportOutcome>> importFiles(const std::vector<ImportFileViewModel>& files,
                                                           KeyMergingStrategy s,
                                                           const std::vector<KnownLanguage>& languages) override {
    added = languages;
    // Forwards to the shorter overload so that given and strategy are recorded on both paths. The
    // languages are recorded here alone, so an empty added can also mean that this overload was
    // never called.
    return importFiles(files, s);
  }
};

// Names the languages it was told are missing and records what it was asked to add.
class FakeOffer : public ImportLanguageOffer {
 public:
  std::vector<KnownLanguage> missing;
  std::vector<std::vector<KnownLanguage>> addedToProject;
  // The answer does not depend on the files passed in; a test decides it through the field.
  std::vector<KnownLanguage> missingLanguages(const std::vector<ImportFileViewModel>&) const override { return missing; }
  rx::Single<bool> addLanguages(const std::vector<KnownLanguage>& languages) override {
    addedToProject.push_back(languages);
    // Once added, the languages no longer count as missing, so asking again after this call names
    // none.
    missing.clear();
    return rx::Single<bool>::just(true);
  }
};

// Starts from the unknown language and fills in two fields. Tests compare languages by value, so
// separate calls give results that match each other.
KnownLanguage german() {
  KnownLanguage l = KnownLanguage::makeUnknown();
  l.localeId = "de";
  l.localizedNameAndIdentifier = "German (de)";
  return l;
}

// Members are destroyed in reverse order, so the bag drops its subscriptions before the adapter
// they listen to goes away.
struct ImportAdapterTest : ::testing::Test {
  std::shared_ptr<FakeImporter> importer = std::make_shared<FakeImporter>();
  std::shared_ptr<ImportWriteGate> gate = std::make_shared<ImportWriteGate>();
  std::shared_ptr<ImportAdapter> adapter;
  rx::DisposeBag bag;
  std::vector<LoadingMessage> messages;
  std::vector<FinishedImport> finished;
  std::vector<std::vector<TranslationKeyViewModel>> keys;
  int errors = 0;

  std::shared_ptr<FakeOffer> offer = std::make_shared<FakeOffer>();

  void SetUp() override {
    ImportAdapter::Services s;
    s.languageOffer = offer;
    s.fileTypeCalculator = std::make_shared<FileTypeAnalyzerImpl>();
    s.masterFileImporter = importer;
    s.fileLanguageAnalyzer = std::make_shared<NoLanguage>();
    s.fileVersionAnalyzer = std::make_shared<FileVersionAnalyzerImpl>();
    s.lineEndingAnalyzer = std::make_shared<LineEndingAnalyzerImpl>();
    // No desktop type lookup is passed, so the fixture's files are recognised without one.
    s.droppedItemsReader =
        std::make_shared<DroppedItemsReader>(std::make_shared<ImportFileTypeIdentifierImpl>(), nullptr);
    // This must be the same gate a test hands to its GatedImportKeyStore. With two gates, a cancel
    // on the adapter would never reach the store's writes.
    s.writeGate = gate;
    // Immediate schedulers run the work inside the call that causes it, which is why the tests can
    // assert straight after an action without waiting.
    s.genericScheduler = rx::ImmediateScheduler::instance();
    s.computationScheduler = rx::ImmediateScheduler::instance();
    adapter = std::make_shared<ImportAdapter>(std::move(s));
    // Connects the adapter's inputs before a test sends anything. The subscriptions below follow
    // at once, so the vectors hold what the adapter sends from then on.
    adapter->bind();
    adapter->loadingMessageRelay.asObservable().subscribe([this](LoadingMessage m) { messages.push_back(m); }).disposed(bag);
    adapter->importProcessingFinished.asObservable().subscribe([this](const FinishedImport& f) { finished.push_back(f); }).disposed(bag);
    adapter->keyStatisticsSubject.asObservable().subscribe([this](const auto& k) { keys.push_back(k); }).disposed(bag);
    adapter->errorAlerts.asObservable().subscribe([this](std::exception_ptr) { ++errors; }).disposed(bag);
  }
  // Feeds contents straight into the relay, past the DroppedItemsReader, so these tests need no
  // files on disk.
  void drop(std::vector<DroppedFileHandle> files) { adapter->processDroppedFilesRelay.accept(files); }
  std::vector<int> orders() const {
    std::vector<int> out;
    for (const auto& f : adapter->importFileList()) out.push_back(f.importOrder);
    return out;
  }
  // Plays the language picker's answer. The id says which row asked, and the purpose separates it
  // from the picker's other uses.
  void giveLanguage(const std::string& id, std::vector<KnownLanguage> languages) {
    adapter->languageSelectionSubject.onNext({languages, LanguageSelectionPurpose::fileImport, id});
  }
  bool valid() const { return adapter->validFormRelay.value().isFormValid; }
};

// The fields are the contents, the name and the type. The same handle is dropped several times on
// purpose, to get rows that differ in nothing but their ids.
const DroppedFileHandle kStrings{"\"a\" = \"A\";\n", "Localizable.strings", U::appleStrings};
const DroppedFileHandle kPng{"\x89PNG", "picture.png", U::png};

TEST_F(ImportAdapterTest, ListsDroppedFilesAndKeepsTheirOrder) {
  const auto first = adapter->snapshotRelay.value();
  ASSERT_TRUE(first.rows(ImportSection::fileNameAndLanguageTitle));
  EXPECT_TRUE(first.rows(ImportSection::fileNameAndLanguageTitle)->empty());
  // The callout stands in for an empty list: one row now, none once files are there.
  EXPECT_EQ(adapter->snapshotRelay.value().rows(ImportSection::getStartedCallout)->size(), 1u);
  EXPECT_FALSE(valid());

  drop({kStrings, kPng, kStrings});
  // The numbers follow the order of the drop, and the picture keeps its place 1 although its
  // format is unsupported.
  EXPECT_EQ(orders(), (std::vector<int>{0, 1, 2}));
  // Two drops of identical contents must still be two rows, because language choices, option
  // changes and removals find their row by id.
  EXPECT_NE(adapter->importFileList()[0].id, adapter->importFileList()[2].id);
  EXPECT_EQ(adapter->importFileList()[1].supportedImportFile, F::unsupported);
  EXPECT_EQ(adapter->snapshotRelay.value().rows(ImportSection::filesToImport)->size(), 3u);
  EXPECT_TRUE(adapter->snapshotRelay.value().rows(ImportSection::getStartedCallout)->empty());

  const auto third = adapter->importFileList()[2].id;
  // Removing the middle row closes the gap: orders 0, 1, 2 become 0, 1. The id check after it
  // shows that the former third row moved up, not just that the numbers look right.
  adapter->didRequestToRemove(adapter->importFileList()[1]);
  EXPECT_EQ(orders(), (std::vector<int>{0, 1}));
  EXPECT_EQ(adapter->importFileList()[1].id, third);
  // An empty drop neither clears the list nor adds to it.
  drop({});
  EXPECT_EQ(adapter->importFileList().size(), 2u);
}

TEST_F(ImportAdapterTest, FormIsValidWhenEveryFileHasALanguage) {
  drop({kStrings, kStrings});
  const auto a = adapter->importFileList()[0].id, b = adapter->importFileList()[1].id;
  EXPECT_FALSE(valid());
  // Of the two languages sent, the first becomes the file's language. The form stays invalid
  // because the second file still has none.
  giveLanguage(a, {german(), KnownLanguage::makeAllLanguages()});
  EXPECT_EQ(adapter->importFileList()[0].selectedLanguage, german());
  EXPECT_FALSE(valid());
  // Another purpose, an unknown requester or no languages change nothing.
  adapter->languageSelectionSubject.onNext({{german()}, LanguageSelectionPurpose::baseLanguage, b});
  // No row has this id, as when a file was removed while its language was being chosen.
  giveLanguage("gone", {german()});
  giveLanguage(b, {});
  EXPECT_FALSE(valid());
  giveLanguage(b, {german()});
  EXPECT_TRUE(valid());
  // Validity is worked out again on each drop: two files with a language and a new one without
  // make the form invalid once more.
  drop({kStrings});
  EXPECT_FALSE(valid());
  // A string catalog names its own languages.
  adapter->didRequestToRemove(adapter->importFileList()[2]);
  // The analyzer fake finds no language here either and none is selected, yet the form becomes
  // valid.
  drop({{R"({"sourceLanguage":"xx","strings":{}})", "Localizable.xcstrings", U::xcodeStringCatalog}});
  EXPECT_TRUE(valid());
}

TEST_F(ImportAdapterTest, FormatChoiceAndOptionsRequest) {
  drop({kPng});
  auto file = adapter->importFileList()[0];
  std::vector<ImportFileViewModel> shown;
  adapter->displayImportOptionsRelay.asObservable().subscribe([&](const auto& f) { shown.push_back(f); }).disposed(bag);
  adapter->didRequestImportOptions(file);
  // A file of unsupported format has no options to show, so the request is swallowed until a
  // format is chosen.
  EXPECT_TRUE(shown.empty());

  FileTypeSelectionAdapter types;
  // The picker changes a copy of this row and sends it out; the subscription below carries it to
  // the adapter, which finds its own row by the id.
  types.registeredImportFile = file;
  // An unsupported format is not in the list, so there is no row to mark.
  EXPECT_FALSE(types.preselectedRow());
  types.fileTypeSelectionRelay.asObservable().subscribe([&](const auto& f) { adapter->fileTypeSelectionSubject.onNext(f); }).disposed(bag);
  types.selectFileType(0);  // csv comes first by description
  EXPECT_EQ(adapter->importFileList()[0].supportedImportFile, F::csv);
  // Choosing a format also replaces the file's options with that format's defaults; those of the
  // earlier format are not carried over.
  EXPECT_EQ(adapter->importFileList()[0].fileSpecs, defaultFileSpecs(F::csv));
  adapter->didRequestImportOptions(adapter->importFileList()[0]);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, file.id);

  // The options window works on a copy as well. Nothing changes in the list until the copy is sent
  // back through importOptionsSelectionSubject.
  auto changed = shown[0];
  changed.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter(";");
  adapter->importOptionsSelectionSubject.onNext(changed);
  EXPECT_EQ(adapter->importFileList()[0].fileSpecs.delimiterOption.text(), ";");
}

TEST(FileTypeSelectionAdapter, ListsByDescription) {
  FileTypeSelectionAdapter a;
  ASSERT_EQ(a.availableFileTypes.size(), 10u);
  // A selection carries a row number and nothing else, so this order gives the numbers their
  // meaning: 0 is csv, 1 is excel, 2 is json. Adding or renaming a format can shift the numbers
  // used in these tests.
  EXPECT_EQ(a.availableFileTypes,
            (std::vector<F>{F::csv, F::excel, F::json, F::appleStrings, F::appleStringsDict, F::poFile,
                            F::resourcesFile, F::xcodeStringCatalog, F::androidXmlStrings, F::xliff}));
  int sent = 0;
  rx::DisposeBag bag;
  a.fileTypeSelectionRelay.asObservable().subscribe([&](const auto&) { ++sent; }).disposed(bag);
  // The row exists, but no file is registered to receive the format, so nothing is sent.
  a.selectFileType(2);
  EXPECT_EQ(sent, 0);
  ImportFileViewModel json;
  json.supportedImportFile = F::json;
  a.registeredImportFile = json;
  EXPECT_EQ(a.preselectedRow(), 2);
  // The ten formats take rows 0 to 9, so 10 is the first number past the end. It is ignored even
  // with a file registered.
  a.selectFileType(10);
  EXPECT_EQ(sent, 0);
}

TEST_F(ImportAdapterTest, StrategyChoice) {
  adapter->didSelectOption(strategyOption(KeyMergingStrategy::removeExistingKeys));
  EXPECT_EQ(adapter->formSelectedMergingStrategy(), KeyMergingStrategy::removeExistingKeys);
  // value() is a copy: the rows must outlive the statement that reads them.
  const auto snapshot = adapter->snapshotRelay.value();
  const auto& rows = *snapshot.rows(ImportSection::keyImportingStrategy);
  ASSERT_EQ(rows.size(), 3u);
  // The removing strategy is the second of the three rows. Checking row 0 as well shows that the
  // choice moved and did not merely add a second mark.
  EXPECT_TRUE(std::get<SelectableOptionViewModel>(rows[1]).isSelected);
  EXPECT_FALSE(std::get<SelectableOptionViewModel>(rows[0]).isSelected);
  // An option with an unknown id leaves the earlier choice standing and does not fall back to the
  // default.
  adapter->didSelectOption({"not a strategy", "", ""});
  EXPECT_EQ(adapter->formSelectedMergingStrategy(), KeyMergingStrategy::removeExistingKeys);
}

TEST_F(ImportAdapterTest, SuccessfulImportReportsInImportOrderAndEmpties) {
  drop({kStrings, kStrings});
  for (const auto& f : adapter->importFileList()) giveLanguage(f.id, {german()});
  // Any strategy but the default will do here: the last checks see the default return, which
  // proves a reset only if another was chosen before.
  adapter->didSelectOption(strategyOption(KeyMergingStrategy::updateExistingKeysOnly));
  ImportOutcome outcome;
  // The outcome lists the files in reverse, orders 1 and 0, and marks the first of them as fully
  // imported. After sorting by importOrder that file stands at index 1, where its status is looked
  // for below.
  outcome.importedFiles = {adapter->importFileList()[1], adapter->importFileList()[0]};
  outcome.importedFiles[0].status = ImportFileStatus::fullyImported(2);
  outcome.statistics.allKeysAfterImport.resize(3);
  outcome.askedWrites = 2;
  // Kept in a variable so the check below can compare pointers: the results must be handed this
  // very relay, since a copy would not hear later counts.
  auto later = std::make_shared<const rx::BehaviorRelay<size_t>>(0);
  outcome.askedLater = later;
  importer->next = rx::Observable<ImportOutcome>::just(outcome);
  adapter->startImport();

  EXPECT_EQ(importer->strategy, KeyMergingStrategy::updateExistingKeysOnly);
  EXPECT_EQ(importer->given.size(), 2u);
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].files[0].importOrder, 0);
  EXPECT_EQ(finished[0].files[1].status, ImportFileStatus::fullyImported(2));
  // The results get names and counts, not the files' bytes.
  EXPECT_FALSE(finished[0].files[0].fileName.empty());
  EXPECT_TRUE(finished[0].files[0].fileContents.empty());
  // And what waits for an answer in the held-changes window, now or once the server answers.
  EXPECT_EQ(finished[0].askedWrites, 2u);
  EXPECT_EQ(finished[0].askedLater, later);
  // The statistics go out once, as one list of all three keys, not key by key.
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].size(), 3u);
  // Success empties the form for the next import: the files are gone and the strategy is back to
  // merging. A failed import leaves both alone.
  EXPECT_TRUE(adapter->importFileList().empty());
  EXPECT_EQ(adapter->formSelectedMergingStrategy(), KeyMergingStrategy::mergeWithExistingKeys);
  EXPECT_EQ(messages, (std::vector<LoadingMessage>{LoadingMessage::importing, LoadingMessage::hideWithSuccess}));
}

// Texts in languages the project lacks: the import waits for the answer to
// the offer, then runs with the languages added, without them, or not at all.
TEST_F(ImportAdapterTest, OffersToAddMissingLanguagesBeforeImporting) {
  using Answer = ImportAdapter::LanguageOfferAnswer;
  std::vector<std::vector<KnownLanguage>> offers;
  adapter->didOfferToAddLanguages.asObservable().subscribe([&](const auto& l) { offers.push_back(l); }).disposed(bag);
  std::vector<ImportPhase> phases;
  adapter->importPhaseRelay.asObservable().subscribe([&](ImportPhase p) { phases.push_back(p); }).disposed(bag);
  const struct {
    Answer answer;
    bool imports;
    bool adds;
  } rows[] = {{Answer::cancel, false, false}, {Answer::importWithout, true, false}, {Answer::addAndImport, true, true}};
  // One adapter goes through all three answers, so what a round left in the fakes and recorders is
  // cleared at its start and its files are removed at its end.
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.answer));
    drop({kStrings});
    for (const auto& f : adapter->importFileList()) giveLanguage(f.id, {german()});
    // Set again each round, because adding languages empties it.
    offer->missing = {german()};
    offer->addedToProject.clear();
    offers.clear();
    importer->given.clear();
    importer->added.clear();
    importer->next = rx::Observable<ImportOutcome>::just(ImportOutcome{});
    phases.clear();
    adapter->startImport();
    // A window closing over the press waits for its end: it hears that none started.
    EXPECT_FALSE(adapter->isImporting());
    // The relay repeats its value to a new subscriber, but the phases were cleared just before the
    // press. This idle was therefore sent by startImport itself.
    EXPECT_EQ(phases, std::vector<ImportPhase>{ImportPhase::idle});
    adapter->startImport();  // a second press while the question is open asks nothing more
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0], std::vector<KnownLanguage>{german()});
    // Nothing may reach the importer while the question is open, so cancelling still leaves the
    // project untouched.
    EXPECT_TRUE(importer->given.empty());
    adapter->answerLanguageOffer(row.answer);
    EXPECT_EQ(!importer->given.empty(), row.imports);
    EXPECT_EQ(offer->addedToProject.size(), row.adds ? 1u : 0u);
    // Importing without the languages must leave this empty, while adding them must pass them to
    // both the project and the importer.
    EXPECT_EQ(importer->added, row.adds ? std::vector<KnownLanguage>{german()} : std::vector<KnownLanguage>{});
    adapter->answerLanguageOffer(Answer::addAndImport);  // no question open: nothing happens
    EXPECT_EQ(offer->addedToProject.size(), row.adds ? 1u : 0u);
    // Walks a copy, since each removal changes the adapter's list while the loop is running.
    for (const auto& f : std::vector<ImportFileViewModel>(adapter->importFileList())) adapter->didRequestToRemove(f);
  }
}

TEST(CurrentProjectLanguageOffer, NamesTheCatalogsLanguagesTheProjectLacks) {
  ProjectViewModel project;
  // English as the base language and Hong Kong Chinese as an additional one are what the files
  // below are compared with, so both places a project keeps languages in are covered.
  project.baseLanguage = LanguageProviderImpl::shared().allKnownLanguages().at("en");
  project.additionalLanguages = {LanguageProviderImpl::shared().allKnownLanguages().at("zh_Hant_HK")};
  std::optional<ProjectViewModel> saved;
  // The first function supplies the current project and the second saves a changed one, so the
  // offer needs no server here.
  CurrentProjectLanguageOffer offer([&] { return std::optional(project); },
                                    [&](const ProjectViewModel& p) {
                                      saved = p;
                                      return rx::Single<bool>::just(true);
                                    });
  ImportFileViewModel catalog;
  catalog.supportedImportFile = SupportedImportFile::xcodeStringCatalog;
  // One key in four languages, written as adjacent literals that join into a single JSON text.
  // English drops out because it is the project's base language.
  catalog.fileContents = R"({"sourceLanguage":"en","strings":{"k":{"localizations":{)"
                         R"("en":{"stringUnit":{"state":"translated","value":"a"}},)"
                         R"("zh-HK":{"stringUnit":{"state":"translated","value":"b"}},)"
                         R"("ja":{"stringUnit":{"state":"translated","value":"c"}},)"
                         R"("xx-YY":{"stringUnit":{"state":"translated","value":"d"}}}}}})";
  const auto missing = offer.missingLanguages({catalog});
  ASSERT_EQ(missing.size(), 1u);  // zh-HK is the project's zh_Hant_HK; xx-YY is no language
  EXPECT_EQ(missing[0].localeId, "ja");
  // A string table's CSV names its language columns in its first row.
  ImportFileViewModel table;
  table.supportedImportFile = SupportedImportFile::csv;
  // The language code stands in the last parentheses of a heading. The Chinese heading has two
  // pairs, and taking the first would read Traditional as the code. English and Chinese are in the
  // project, which leaves German.
  table.fileContents = "Key,Id,English(en),German(de),Chinese (Traditional)(zh-HK)\nk,1,a,b,c\n";
  const auto columns = offer.missingLanguages({table});
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].localeId, "de");
  // Passes the catalog's list, so Japanese is added and the German found in the table is not.
  offer.addLanguages(missing).asObservable().subscribe([](bool) {});
  ASSERT_TRUE(saved);
  // One additional language before and two after: the new one is appended and the existing one
  // kept.
  EXPECT_EQ(saved->additionalLanguages.size(), 2u);
  EXPECT_EQ(saved->additionalLanguages.back().localeId, "ja");
}

TEST_F(ImportAdapterTest, FailedOrEmptyImportKeepsTheList) {
  drop({kStrings});
  adapter->didSelectOption(strategyOption(KeyMergingStrategy::removeExistingKeys));
  // No answer is set in the fake yet, so this run ends with a plain hide and no alert. The second
  // run fails and gives the failure message and the single error counted below.
  adapter->startImport();  // the importer has nothing to import
  importer->next = rx::Observable<ImportOutcome>::error(std::make_exception_ptr(std::runtime_error("write failed")));
  adapter->startImport();
  EXPECT_EQ(messages, (std::vector<LoadingMessage>{LoadingMessage::importing, LoadingMessage::hide,
                                                   LoadingMessage::importing, LoadingMessage::hideWithFailure}));
  EXPECT_EQ(errors, 1);
  // The file and the chosen strategy both stay, so the same import can be started again.
  EXPECT_EQ(adapter->importFileList().size(), 1u);
  EXPECT_EQ(adapter->formSelectedMergingStrategy(), KeyMergingStrategy::removeExistingKeys);
  EXPECT_TRUE(finished.empty());
}

// A key store that records writes; the gate stands in front of it.
class RecordingStore : public ImportKeyStore {
 public:
  // Deletions and batch imports count alike, so zero means that neither got past the gate.
  int writes = 0;
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just({});
  }
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    ++writes;
    return rx::Single<TranslationKeyViewModel>::just(key);
  }
  rx::Single<BatchImportResult> batchImport(std::shared_ptr<const std::vector<TranslationKeyViewModel>>, bool,
                                            std::shared_ptr<const KeysMadeOver>, bool) override {
    ++writes;
    return rx::Single<BatchImportResult>::just({});
  }
};

TEST_F(ImportAdapterTest, CancelStopsAReadingImportBeforeAnyWrite) {
  auto store = std::make_shared<RecordingStore>();
  GatedImportKeyStore gated(store, gate);
  drop({kStrings});
  // Sends nothing until the test does, which keeps the import in its reading phase for as long as
  // needed.
  rx::PublishSubject<ImportOutcome> pending;
  importer->next = pending.asObservable();
  std::vector<ImportPhase> phases;
  adapter->importPhaseRelay.asObservable().subscribe([&](ImportPhase p) { phases.push_back(p); }).disposed(bag);
  adapter->startImport();
  adapter->cancelImport();
  // A write the importer would start now is refused.
  bool refused = false;
  gated.batchImport({}, false, nullptr, true).subscribe([](const BatchImportResult&) {}, [&](std::exception_ptr e) {
    try {
      // Rethrown to learn its type. Only ImportCancelled counts as a refusal; any other exception
      // escapes the handler and does not pass for one.
      std::rethrow_exception(e);
    } catch (const ImportCancelled&) {
      refused = true;
    }
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(store->writes, 0);
  // The importer's answer comes after the cancel and must be ignored: no results are reported and
  // the file stays listed.
  pending.onNext({});
  EXPECT_TRUE(finished.empty());
  EXPECT_EQ(adapter->importFileList().size(), 1u);
  // The first idle is the value repeated on subscribing, the last is the cancel's. Writing is
  // absent because the refused batch never opened that phase.
  EXPECT_EQ(phases, (std::vector<ImportPhase>{ImportPhase::idle, ImportPhase::reading, ImportPhase::idle}));
  EXPECT_EQ(messages.back(), LoadingMessage::hide);

  // Once writing began, a cancel is refused and the import runs to its end.
  rx::PublishSubject<ImportOutcome> second;
  importer->next = second.asObservable();
  adapter->startImport();
  // This batch gets through, so starting a new import lifted the earlier cancel. The write passing
  // the gate is also what moves the phase from reading to writing.
  gated.batchImport({}, false, nullptr, true).subscribe([](const BatchImportResult&) {});
  EXPECT_EQ(store->writes, 1);
  EXPECT_EQ(phases.back(), ImportPhase::writing);
  adapter->cancelImport();
  second.onNext({});
  // The cancel had no effect: the outcome sent after it is still reported.
  EXPECT_EQ(finished.size(), 1u);
}

// Reads keys k0 to k1199 in runs, as the XLIFF and Android readers do, and
// stops at entry `hold` until let go.
class HeldReader : public FormatImporter {
 public:
  // The shared future is taken once, here, because a promise hands out its future a single time.
  // It can then be waited on from the const reading method.
  explicit HeldReader(std::size_t hold) : hold_(hold), letGo_(release_.get_future().share()) {
    for (std::size_t i = 0; i < 1200; ++i) names_.push_back("k" + std::to_string(i));
  }
  // Call once per reader: a second get_future on the same promise throws. The same holds for
  // letGo, whose promise can be set once.
  void waitTillHeld() { reached_.get_future().wait(); }
  void letGo() { release_.set_value(); }

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override {
    const KeyFactory factory{context};
    const auto imported = factory.language(language);
    const auto built = buildKeysInParts(
        names_.size(), keys,
        [&](std::size_t i, std::vector<TranslationKeyViewModel>& into) {
          if (i == hold_) {
            // Announces the stop before waiting. The test lets go only after it has heard this, so
            // the other order would leave both sides waiting. The promise can be set once, so a
            // reader serves a single import.
            reached_.set_value();
            letGo_.wait();
          }
          into.push_back(factory.singularKey(names_[i], imported, "text"));
        },
        [&](std::size_t i) -> std::string_view { return names_[i]; });
    file.status = ImportFileStatus::imported(static_cast<int>(built), 0);
    files.push_back(std::move(file));
  }

 private:
  std::size_t hold_;
  std::vector<std::string> names_;
  // Mutable because importFile is const and still has to set a promise. The release promise must
  // stay declared before the future, which is initialised from it, as members are initialised in
  // the order of declaration.
  mutable std::promise<void> reached_, release_;
  std::shared_future<void> letGo_;
};

// Written as the keys arrive, a server without the project's keys answering at once.
class ArrivingStore : public RecordingStore {
 public:
  // Atomic, since it is set on the importer's queues and read on the test's thread.
  std::atomic<std::size_t> stored{0};
  rx::Single<KeysOverwritten> overwrittenByArriving(std::shared_ptr<IncomingKeys>, const std::string&,
                                                    const std::string&) override {
    return rx::Single<KeysOverwritten>::just({});
  }
  rx::Single<BatchImportResult> batchImportArriving(
      std::shared_ptr<IncomingKeys> keys, std::shared_ptr<const std::vector<TranslationKeyViewModel>>,
      std::shared_ptr<const std::unordered_map<std::string, std::map<std::string, std::string>>>, bool) override {
    // Counts the call itself, before the keys are complete, so a write that merely began would
    // show up as well.
    ++writes;
    return rx::Single<BatchImportResult>::create([this, keys](rx::SingleObserver<BatchImportResult> o) {
      // Answers when the last key has arrived, not at the first chunk, so the stored count covers
      // the whole file.
      keys->whenComplete([this, keys, o] {
        stored = keys->now().count;
        o.onSuccess(BatchImportResult{keys->whole(), {}});
      });
      return rx::Disposable();
    });
  }
};

class OneProject : public ImportSession {
 public:
  rx::Observable<ImportContext> currentContext() const override {
    ImportContext context;
    context.projectId = "P1";
    context.organizationId = "O1";
    context.baseLanguage = german();
    return rx::Observable<ImportContext>::just(context);
  }
};

// A file whose keys are written while the rest are read: a cancel before its
// first chunk is in writes nothing; once that chunk went, the cancel is
// refused and every key is written.
TEST(ImportWrittenAsItIsRead, ACancelBeforeTheFirstChunkWritesNothingAndOneAfterItIsRefused) {
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "held in the first chunk" : "held after it");
    // Entry 100 lies in the first chunk, so nothing has been handed on when the reader stops
    // there. Entry 700 lies beyond it, so the first chunk is already on its way to the store.
    auto reader = std::make_shared<HeldReader>(early ? 100 : 700);
    auto store = std::make_shared<ArrivingStore>();
    auto gate = std::make_shared<ImportWriteGate>();
    MasterFileImporterImpl::Dependencies d;
    d.readers = {{F::androidXmlStrings, reader}};
    // Real queues are needed in this test. On immediate schedulers the reader would block the
    // test's own thread inside subscribe, and no one would be left to let it go.
    auto network = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.queue.network"));
    d.genericScheduler = d.networkScheduler = network;
    d.computationScheduler = rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.computation", 3));
    d.userSettingsProvider = std::make_shared<OneProject>();
    d.keyImportingMerger = std::make_shared<KeyImportingMergerImpl>();
    // The test keeps the same gate, so its cancel and the importer's writes are decided in one
    // place.
    d.translationKeyProvider = std::make_shared<GatedImportKeyStore>(store, gate);
    auto master = std::make_shared<MasterFileImporterImpl>(std::move(d));
    ImportFileViewModel file;
    file.fileName = "strings.xml";
    file.supportedImportFile = F::androidXmlStrings;
    file.selectedLanguage = german();
    // Both handlers share ownership of the promise, so it lives as long as either may still be
    // called.
    auto done = std::make_shared<std::promise<ImportOutcome>>();
    auto future = done->get_future();
    auto subscription = master->importFiles({file}, KeyMergingStrategy::mergeWithExistingKeys)
                            ->subscribe([done](const ImportOutcome& outcome) { done->set_value(outcome); },
                                        [done](std::exception_ptr e) { done->set_exception(e); });
    // From here the reader is known to stand at its entry, so the two cases do not depend on
    // timing.
    reader->waitTillHeld();
    if (early) {
      EXPECT_TRUE(gate->cancel());
    } else {
      // Chunk 0's keys are in: the writes begin while the reader is held, and nothing else begins them.
      for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
           !gate->isWriting() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // The loop above also ends after twenty seconds without a write, so this check tells a real
      // start from a timeout.
      EXPECT_TRUE(gate->isWriting());
      EXPECT_FALSE(gate->cancel());
    }
    // Needed in both cases, after a cancel too: a reader still held would keep future.get()
    // waiting for ever.
    reader->letGo();
    if (early) {
      EXPECT_THROW(future.get(), ImportCancelled);
      EXPECT_EQ(store->writes, 0);
    } else {
      // At the refused cancel, entries 700 to 1199 had not been read. Finding all 1200 merged and
      // stored shows that those last 500 were still read and written.
      EXPECT_EQ(future.get().statistics.mergedKeys.size(), 1200u);
      EXPECT_EQ(store->stored, 1200u);
    }
  }
}

// The process id keeps test processes running side by side apart. Within one process the path is
// the same each time, so one folder may exist at a time.
struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("import-reader-" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  // Runs on an early return from a failed ASSERT as well. Links inside are removed as links; what
  // they point to is not followed.
  ~TempFolder() { fs::remove_all(path); }
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((path / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(path / relative) << text;
  }
};

TEST(DroppedItemsReader, WalksFoldersWithoutFollowingLinks) {
  TempFolder root;
  root.write("drop/en.lproj/Localizable.strings", "\"a\" = \"b\";");
  root.write("drop/values/strings.xml", "<resources><string name=\"a\">b</string></resources>");
  root.write("drop/notes.png", "png");
  root.write("drop/README.md", "# notes");  // text to the desktop, no import type by its name
  root.write("outside/secret.po", "msgid \"a\"\nmsgstr \"b\"\n");
  // One link leads to a folder and the next to a file, both outside the dropped folder. If either
  // were followed, secret.po would appear among the names read.
  fs::create_symlink(root.path / "outside", root.path / "drop/link");
  fs::create_symlink(root.path / "outside/secret.po", root.path / "drop/secret.po");
  // Opening a pipe for reading normally waits for a writer, and none comes here. The reader has to
  // tell it by its kind and leave it unopened, or the test would hang.
  ASSERT_EQ(::mkfifo((root.path / "drop/pipe.po").c_str(), 0600), 0);
  const DroppedItemsReader reader(std::make_shared<ImportFileTypeIdentifierImpl>(), [](const std::string& path) {
    return path.ends_with(".md") ? std::optional<std::string>("public.plain-text") : std::nullopt;
  });

  // Some entries of the folder are dropped again on their own, because the two ways differ. Inside
  // the folder the README is passed over and merely counted; dropped by itself it is read.
  const auto reading = reader.readDropped({{(root.path / "drop").string(), "drop"},
                                           {(root.path / "missing.po").string(), "missing.po"},
                                           {(root.path / "drop/pipe.po").string(), "pipe.po"},
                                           {(root.path / "drop/notes.png").string(), "notes.png"},
                                           {(root.path / "drop/README.md").string(), "README.md"}});
  std::vector<std::string> names;
  for (const auto& f : reading.files) names.push_back(f.fullName);
  // A text file the desktop calls plain text is read (its kind is found later);
  // an image dropped on its own is refused with the reason, not made a row.
  EXPECT_EQ(names, (std::vector<std::string>{"drop/en.lproj/Localizable.strings", "drop/values/strings.xml",
                                             "README.md"}));
  EXPECT_EQ(reading.files[0].fileUti, U::appleStrings);
  EXPECT_EQ(reading.files[1].fileUti, U::xml);
  // The links and the other entries are told once per folder; a missing file
  // and a pipe dropped as such are error rows of their own (and nothing waits).
  std::vector<std::string> errors;
  for (const auto& e : reading.errors) errors.push_back(e.name);
  EXPECT_EQ(errors, (std::vector<std::string>{"drop", "drop", "missing.po", "pipe.po", "notes.png"}));
  EXPECT_EQ(reading.errors.back().message, "notes.png is not a localisation file and was left out.");
  // The two links, one to a folder and one to a file.
  EXPECT_NE(reading.errors[0].message.find('2'), std::string::npos);
  EXPECT_NE(reading.errors[1].message.find('3'), std::string::npos);  // the pipe, the image, the README

  const auto picked = reader.readPicked({{(root.path / "drop/notes.png").string(), "notes.png"},
                                         {(root.path / "outside/secret.po").string(), "secret.po"}});
  // A refused pick is counted here and makes no file. The .po file is accepted this time because
  // it is reached by its real path and not through a link.
  EXPECT_EQ(picked.refusedPicks, 1);
  ASSERT_EQ(picked.files.size(), 1u);
  EXPECT_EQ(picked.files[0].fileUti, U::portableObject);
}

TEST_F(ImportAdapterTest, FilesOfTheSameNameFromDifferentFoldersReadApart) {
  TempFolder root;
  const std::string xml = "<resources><string name=\"a\">b</string></resources>";
  root.write("res/values/strings.xml", xml);
  root.write("res/values-de/strings.xml", xml);
  root.write("ios/de.lproj/Localizable.strings", "\"a\" = \"b\";");
  // Carries the full path but just the last part as the name, so both XML files arrive as
  // strings.xml and the adapter has to tell them apart.
  auto item = [&](const std::string& relative) {
    return DroppedItem{(root.path / relative).string(), fs::path(relative).filename().string()};
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& f : adapter->importFileList()) out.push_back(f.fileName);
    return out;
  };
  adapter->receiveDroppedItems({item("res/values/strings.xml")});
  EXPECT_EQ(names(), (std::vector<std::string>{"strings.xml"}));
  // A second drop names both anew; the folder is shown, the format still found by the name.
  adapter->receivePickedItems({item("res/values-de/strings.xml")});
  // The row already listed is renamed too: with a second strings.xml beside it, the plain name no
  // longer says which file it is.
  EXPECT_EQ(names(), (std::vector<std::string>{"values/strings.xml", "values-de/strings.xml"}));
  EXPECT_EQ(adapter->importFileList()[1].supportedImportFile, F::androidXmlStrings);
  // A walked folder's table name is the file's, not its path's.
  adapter->receiveDroppedItems({{(root.path / "ios").string(), "ios"}});
  ASSERT_EQ(adapter->importFileList().size(), 3u);
  EXPECT_EQ(adapter->importFileList()[2].fileName, "ios/de.lproj/Localizable.strings");
  EXPECT_EQ(adapter->importFileList()[2].fileSpecs.tableNameOption.text(), "Localizable");

  // The names the rows hold survive a change of the file's options; alone again, a file reads plainly.
  auto changed = withFormat(adapter->importFileList()[1], F::xliff);
  // Stands for a copy made before the rows were renamed. The adapter takes the options from it but
  // keeps the name it worked out itself.
  changed.fileName = "stale";
  adapter->importOptionsSelectionSubject.onNext(changed);
  EXPECT_EQ(adapter->importFileList()[1].fileName, "values-de/strings.xml");
  adapter->didRequestToRemove(adapter->importFileList()[0]);
  // With one strings.xml left, its folder is dropped from the name. The file from the walked
  // folder keeps its path, which did not come from a clash.
  EXPECT_EQ(names(), (std::vector<std::string>{"strings.xml", "ios/de.lproj/Localizable.strings"}));
}

TEST(ImportResultsAdapter, OutcomesAndExplanations) {
  ImportFileViewModel file;
  // Twelve keys imported and three not: the count must appear in the text, and a partial result
  // has something to explain, hence the info button.
  file.status = ImportFileStatus::partiallyImported(12, 3);
  const auto partial = resultText(file);
  EXPECT_NE(partial.outcome.find("12"), std::string::npos);
  EXPECT_NE(partial.outcome.find(" | "), std::string::npos);
  EXPECT_TRUE(partial.showsInfoButton);
  file.status = ImportFileStatus::rejected(ImportFailReason::notAssociatedWithALanguage);
  EXPECT_EQ(resultText(file).statusIconName, "icon_rejected");
  file.status = ImportFileStatus::fullyImported(4);
  EXPECT_FALSE(resultText(file).showsInfoButton);

  ImportResultsAdapter a;
  // Before any result is set there is no title row either, so an empty table shows no heading.
  EXPECT_TRUE(a.items(ImportResultsSection::fileNameAndLanguageTitle).empty());
  a.importFileList = {{file}, {{"x.po", "cannot"}}, {}, 0, 0};
  EXPECT_EQ(a.items(ImportResultsSection::fileNameAndLanguageTitle).size(), 1u);
  // Files and errors share this section: one file and one unreadable item make two rows under a
  // single title.
  EXPECT_EQ(a.items(ImportResultsSection::importedFiles).size(), 2u);
  std::vector<InfoAlert> alerts;
  rx::DisposeBag bag;
  a.infoAlert.asObservable().subscribe([&](const InfoAlert& i) { alerts.push_back(i); }).disposed(bag);
  // Fully imported and without notes, so there is nothing to tell and no alert is sent. The count
  // of one further down depends on this request staying silent.
  a.didRequestInfo(file);
  file.status = ImportFileStatus::rejected(ImportFailReason::versionMismatch);
  // The alert follows the file passed in. The copy in the adapter's list still says fully
  // imported.
  a.didRequestInfo(file);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, platform::strings::localized("file_versions_do_not_match"));
  // A whole file with a note (two resources of one name kept apart) offers it too.
  file.status = ImportFileStatus::fullyImported(3);
  file.status.notes = {"\"seconds\": a <string> and a <plurals> of this name"};
  EXPECT_TRUE(resultText(file).showsInfoButton);
  a.didRequestInfo(file);
  ASSERT_EQ(alerts.size(), 2u);
  // For a whole file the alert shows the note's own text, where a rejected one gets the
  // explanation for its reason.
  EXPECT_EQ(alerts[1].message, file.status.notes[0]);
}

}  // namespace import_adapter_tests
}  // namespace tavrine
