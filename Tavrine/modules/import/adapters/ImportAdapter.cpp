/*
 * Holds the import screen's files, merge strategy and form validity, and drives one import at a
 * time from request to result. Input arrives through relays or hops by onGeneric, changes the
 * state on the generic scheduler and ends in reload, which publishes a whole new list. A run goes
 * from startImport through runImport, perhaps a question about languages, to startReading, and
 * ends in finishImport, failImport or cancelImport. importing_ tells the scheduler's own steps
 * that a run is on, while busy_ is its atomic counterpart for other threads. bind must be called
 * once a shared_ptr owns the adapter, since the callbacks reach it through weak pointers.
 */
#include "Tavrine/modules/import/adapters/ImportAdapter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/members/ProjectActionRules.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

// strategyOption puts this id in the row, and the tapped row's id comes back through strategyOfId,
// so each strategy needs an id of its own.
std::string_view strategyId(KeyMergingStrategy strategy) {
  switch (strategy) {
    case KeyMergingStrategy::mergeWithExistingKeys: return "C03DejqRrXrRVPRMGQ7s";
    case KeyMergingStrategy::removeExistingKeys: return "N1QslcyEWaiGEFKm7i7K";
    case KeyMergingStrategy::updateExistingKeysOnly: return "YPIKwp350al8sjzqrXBD";
  }
  return {};
}

// Searches allStrategies rather than a second table of ids: a strategy missing from that list
// would get no row, and its id would not be recognised here.
std::optional<KeyMergingStrategy> strategyOfId(std::string_view id) {
  for (const auto strategy : allStrategies()) {
    if (strategyId(strategy) == id) return strategy;
  }
  return std::nullopt;
}

const std::vector<KeyMergingStrategy>& allStrategies() {
  static const std::vector<KeyMergingStrategy> all{KeyMergingStrategy::mergeWithExistingKeys,
                                                   KeyMergingStrategy::removeExistingKeys,
                                                   KeyMergingStrategy::updateExistingKeysOnly};
  return all;
}

// The description's key is the name's key plus "_description", so both texts must exist for a
// strategy, as in key_import_strategy_removeExistingKeys and
// key_import_strategy_removeExistingKeys_description.
IdentifiableOptionWithName strategyOption(KeyMergingStrategy strategy) {
  std::string key;
  switch (strategy) {
    case KeyMergingStrategy::mergeWithExistingKeys: key = "key_import_strategy_mergeWithExistingKeys"; break;
    case KeyMergingStrategy::removeExistingKeys: key = "key_import_strategy_removeExistingKeys"; break;
    case KeyMergingStrategy::updateExistingKeysOnly: key = "key_import_strategy_updateExistingKeysOnly"; break;
  }
  return {std::string(strategyId(strategy)), localized(key), localized(key + "_description")};
}

// Null means the snapshot has no entry for the section, as in a default-made one; a section
// without rows gives a pointer to an empty vector. The pointer is into this snapshot and lasts no
// longer than it.
const std::vector<ImportRow>* ImportListSnapshot::rows(ImportSection section) const {
  for (const auto& [s, rows] : sections) {
    if (s == section) return &rows;
  }
  return nullptr;
}

// Members are initialised in the order the class declares them, so primaryDataProvider is copied
// out of `services` before s_ takes the rest by move.
ImportAdapter::ImportAdapter(Services services)
    : primaryDataProvider(services.primaryDataProvider), s_(std::move(services)) {
  // With a resolver but no selectedProject, bind subscribes to nothing that could set this again,
  // and the import stays closed.
  if (s_.permissionResolver) s_.canUserEditEntity = false;
}

// Queued work does not keep the adapter alive: it is dropped if the adapter has gone by its turn,
// and a strong reference is held just while it runs. Before a shared_ptr owns the adapter the weak
// pointer is empty and the work would silently not run.
void ImportAdapter::onGeneric(std::function<void(ImportAdapter&)> work) {
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  s_.genericScheduler->schedule([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

// Cannot be part of the constructor, where weak_from_this still gives an empty pointer. The
// handlers hold weak pointers because the adapter owns the relays they are subscribed to; a strong
// one would form a cycle and the adapter would not be destroyed.
void ImportAdapter::bind() {
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  const auto on = s_.genericScheduler;
  // Turns a member function into a subscriber that calls it with the value sent, or does nothing
  // once the adapter has gone.
  auto handle = [weak](auto member) {
    return [weak, member](const auto& value) {
      if (auto self = weak.lock()) ((*self).*member)(value);
    };
  };
  languageSelectionSubject.asObservable().observeOn(on).subscribe(handle(&ImportAdapter::applyLanguageSelection)).disposed(disposeBag);
  fileTypeSelectionSubject.asObservable()
      .observeOn(on)
      .subscribe([weak](const ImportFileViewModel& file) {
        if (auto self = weak.lock()) {
          self->replaceFile(file);
          // A file may now have a format whose options open.
          self->reload(true);
        }
      })
      .disposed(disposeBag);
  importProcessingFinished.asObservable()
      .observeOn(on)
      .subscribe([weak](const FinishedImport&) {
        if (auto self = weak.lock()) self->resetAfterImport();
      })
      .disposed(disposeBag);
  processDroppedFilesRelay.asObservable()
      .observeOn(on)
      .subscribe([weak](const std::vector<DroppedFileHandle>& files) {
        if (auto self = weak.lock()) self->addDroppedFiles(files);
      })
      .disposed(disposeBag);
  removeFileRelay.asObservable().observeOn(on).subscribe(handle(&ImportAdapter::removeFile)).disposed(disposeBag);
  importOptionsSelectionSubject.asObservable()
      .observeOn(on)
      .subscribe([weak](const ImportFileViewModel& file) {
        // The rows hold copies of the files: reloaded, a second visit to the
        // options starts from these.
        if (auto self = weak.lock(); self && self->replaceFile(file) >= 0) self->reload(false);
      })
      .disposed(disposeBag);
  identifiableOptionRelay.asObservable()
      .observeOn(on)
      .subscribe([weak](const std::pair<IdentifiableOptionWithName, bool>& choice) {
        // The pair's flag is not read: tapping the strategy already chosen leaves it chosen, as
        // exactly one applies at any time.
        if (auto self = weak.lock()) {
          self->selectMergingStrategy(choice.first);
          self->validateForm();
        }
      })
      .disposed(disposeBag);
  // What the project's import card asks, asked again as the memberships load and the project changes.
  if (s_.permissionResolver && s_.selectedProject) {
    auto resolver = s_.permissionResolver;
    platform::rx::combineLatest(s_.selectedProject(), resolver->membershipReady(),
                                [resolver](const ProjectViewModel& project, bool) {
                                  // The membership value serves as a trigger alone; the answer is
                                  // worked out from the resolver and the latest project each time
                                  // either side emits.
                                  return mayChangeTextKeys(*resolver, project);
                                })
        .observeOn(on)
        .subscribe([weak](bool may) {
          auto self = weak.lock();
          if (!self || self->s_.canUserEditEntity == may) return;
          // Set before the two calls below, which both read it: validateForm puts it in the form's
          // state and reload in the drop area's row.
          self->s_.canUserEditEntity = may;
          self->validateForm();
          self->reload(false);
        })
        .disposed(disposeBag);
  }
  // There is no hop here: the phase goes out on whichever thread the gate calls its observer.
  s_.writeGate->setWritingObserver([weak] {
    if (auto self = weak.lock()) self->importPhaseRelay.accept(ImportPhase::writing);
  });
  // The first list, without animation; the form starts invalid.
  onGeneric([](ImportAdapter& self) {
    self.validateForm();
    self.reload(false);
  });
}

// Three steps: the disk is read on the computation scheduler, the adapter is looked up again, and
// the result is added on the generic scheduler. The reader is captured by itself, so a long read
// does not hold the adapter.
void ImportAdapter::receiveDroppedItems(std::vector<DroppedItem> items) {
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  auto reader = s_.droppedItemsReader;
  s_.computationScheduler->schedule([weak, reader, items = std::move(items)] {
    auto reading = reader->readDropped(items);
    if (auto self = weak.lock()) {
      self->onGeneric([reading = std::move(reading)](ImportAdapter& me) { me.addReading(reading); });
    }
  });
}

void ImportAdapter::receivePickedItems(std::vector<DroppedItem> items) {
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  auto reader = s_.droppedItemsReader;
  s_.computationScheduler->schedule([weak, reader, items = std::move(items)] {
    auto reading = reader->readPicked(items);
    if (auto self = weak.lock()) {
      // Sent from the computation scheduler, before the readable files are queued for the list.
      if (reading.refusedPicks > 0) self->refusedPicksRelay.accept(reading.refusedPicks);
      self->onGeneric([reading = std::move(reading)](ImportAdapter& me) { me.addReading(reading); });
    }
  });
}

// The errors go in first because addDroppedFiles ends with the reload that shows them. That reload
// also runs when no file was read, so a drop of nothing but unreadable items still gets its rows.
void ImportAdapter::addReading(const DroppedItemsReading& reading) {
  unreadable_.insert(unreadable_.end(), reading.errors.begin(), reading.errors.end());
  addDroppedFiles(reading.files, reading.paths);
}

// `paths` runs parallel to `files` but may be shorter: files from processDroppedFilesRelay come
// without paths and get "" as their origin's path.
void ImportAdapter::addDroppedFiles(const std::vector<DroppedFileHandle>& files, const std::vector<std::string>& paths) {
  const ImportAnalysers analysers{*s_.fileTypeCalculator, *s_.lineEndingAnalyzer, *s_.fileVersionAnalyzer,
                                  *s_.fileLanguageAnalyzer};
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The size is taken before the file is appended, so it is the new file's own position: 0 for
    // the first, 2 when two are listed.
    importFileList_.push_back(makeImportFile(files[i], analysers, static_cast<int>(importFileList_.size())));
    origins_[importFileList_.back().id] = {files[i].fullName, i < paths.size() ? paths[i] : std::string()};
    validateForm();
  }
  nameFiles();
  reload(true);
}

// Several "strings.xml" read from different folders must not read alike.
void ImportAdapter::nameFiles() {
  std::vector<std::string> names, paths;
  for (const auto& file : importFileList_) {
    const auto& origin = origins_[file.id];
    // Works from the names as read, not from those shown, so that running it again after each
    // addition or removal does not build on an earlier result.
    names.push_back(origin.first.empty() ? file.fileName : origin.first);
    paths.push_back(origin.second);
  }
  const auto shown = distinctFileNames(names, paths);
  for (std::size_t i = 0; i < importFileList_.size(); ++i) importFileList_[i].fileName = shown[i];
}

void ImportAdapter::removeFile(const ImportFileViewModel& file) {
  auto it = std::find_if(importFileList_.begin(), importFileList_.end(),
                         [&](const ImportFileViewModel& f) { return f.id == file.id; });
  if (it == importFileList_.end()) return;
  // Must come before the erase below, which invalidates `it`.
  origins_.erase(it->id);
  importFileList_.erase(it);
  // Keeps importOrder equal to the position in the list. Removing the second of files 0, 1, 2
  // leaves 0 and 1, and the next file is added at 2; without this the last one would still hold 2.
  for (std::size_t i = 0; i < importFileList_.size(); ++i) importFileList_[i].importOrder = static_cast<int>(i);
  nameFiles();
  validateForm();
  reload(true);
}

void ImportAdapter::applyLanguageSelection(const LangSelectionPayload& payload) {
  // Language choices made for other purposes may arrive on the same stream and are ignored, as are
  // those without a requester or a language.
  if (payload.purpose != LanguageSelectionPurpose::fileImport || !payload.requester || payload.data.empty()) return;
  auto it = std::find_if(importFileList_.begin(), importFileList_.end(),
                         [&](const ImportFileViewModel& f) { return f.id == *payload.requester; });
  if (it == importFileList_.end()) return;
  auto file = *it;
  // A file takes one language, so further ones in the payload are not used.
  file.selectedLanguage = payload.data.front();
  if (replaceFile(file) < 0) return;
  validateForm();
  reload(false);
}

// Finds the file by id and returns its position, or -1 when it is no longer listed, for instance
// removed while a child screen was open. Apart from the shown name, the whole entry comes from the
// passed copy, importOrder included.
int ImportAdapter::replaceFile(const ImportFileViewModel& file) {
  for (std::size_t i = 0; i < importFileList_.size(); ++i) {
    if (importFileList_[i].id == file.id) {
      auto shown = std::move(importFileList_[i].fileName);  // the list names its files
      importFileList_[i] = file;
      importFileList_[i].fileName = std::move(shown);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Call it after a change to the files or to canUserEditEntity. An empty list has to be ruled out
// explicitly, since all_of is true for one.
void ImportAdapter::validateForm() {
  // A string catalog names its languages itself and needs no chosen one.
  const bool valid = !importFileList_.empty() &&
                     std::all_of(importFileList_.begin(), importFileList_.end(), [](const ImportFileViewModel& f) {
                       return f.selectedLanguage || namesItsLanguages(f.supportedImportFile);
                     });
  // Read before accept replaces it; the comparison below needs the old value.
  const bool previous = validFormRelay.value().isFormValid;
  // Published even when validity is the same, because the right to edit may have changed.
  validFormRelay.accept({valid, s_.canUserEditEntity});
  if (valid != previous) reload(true);
}

// An id of no known strategy changes nothing, and choosing the current one again publishes no new
// list.
void ImportAdapter::selectMergingStrategy(const IdentifiableOptionWithName& option) {
  const auto strategy = strategyOfId(option.id);
  if (!strategy || *strategy == strategy_) return;
  strategy_ = *strategy;
  reload(false);
}

// The answer comes back through languageSelectionSubject, where applyLanguageSelection matches the
// payload's requester with the file's id.
void ImportAdapter::didRequestLanguageSelection(const ImportFileViewModel& file) {
  didRequestSelectLanguage.accept({LanguageSelectionPurpose::fileImport, file, {}, true});
}

void ImportAdapter::didRequestImportOptions(const ImportFileViewModel& file) {
  if (file.supportedImportFile == SupportedImportFile::unsupported) return;
  // Passes on just the id and looks the file up again: the row's copy may be older than the listed
  // file. If the file was removed meanwhile, nothing opens.
  onGeneric([id = file.id](ImportAdapter& self) {
    for (const auto& listed : self.importFileList_) {
      if (listed.id == id) {
        self.displayImportOptionsRelay.accept(listed);
        return;
      }
    }
  });
}

void ImportAdapter::didTapInfo(const HeaderWithTitleViewModel& header) {
  infoAlert.accept({header.titleText, header.infoButtonText.value_or(""), header.externalLink});
}

void ImportAdapter::startImport() {
  // Set on the caller's thread, so isImporting is already true before the generic scheduler gets
  // to the work.
  busy_ = true;
  onGeneric([](ImportAdapter& self) {
    self.runImport();
    // True also when an earlier import is still running, in which case this press must not clear
    // its busy_ or announce idle.
    if (!self.importing_) {
      self.busy_ = false;
      // Whoever waits for the import to end (a window closing over it) hears
      // that this press started none (a question about languages came first).
      self.importPhaseRelay.accept(ImportPhase::idle);
    }
  });
}

// An offer not yet answered blocks a second press as well, so the same question is not put twice.
// offered_ stays filled until answerLanguageOffer empties it.
void ImportAdapter::runImport() {
  // Whatever pressed Import, a member the project's rules refuse imports nothing.
  if (importing_ || !offered_.empty() || !s_.canUserEditEntity) return;
  if (s_.languageOffer && s_.canUserEditEntity) {
    offered_ = s_.languageOffer->missingLanguages(importFileList_);
    if (!offered_.empty()) {
      didOfferToAddLanguages.accept(offered_);
      return;
    }
  }
  startReading({});
}

void ImportAdapter::answerLanguageOffer(LanguageOfferAnswer answer) {
  onGeneric([answer](ImportAdapter& self) {
    // Takes just the first answer to an offer; a repeated one finds offered_ empty.
    if (self.offered_.empty() || self.importing_) return;
    auto languages = std::move(self.offered_);
    // A moved-from vector has no guaranteed content, and runImport refuses to start while offered_
    // is not empty, so it is cleared explicitly.
    self.offered_.clear();
    switch (answer) {
      // Nothing has to be undone: startImport already went back to idle when the question was
      // asked.
      case LanguageOfferAnswer::cancel: return;
      case LanguageOfferAnswer::importWithout: return self.startReading({});
      case LanguageOfferAnswer::addAndImport: break;
    }
    self.loadingMessageRelay.accept(LoadingMessage::importing);
    std::weak_ptr<ImportAdapter> weak = self.weak_from_this();
    self.s_.languageOffer->addLanguages(languages)
        .asObservable()
        .observeOn(self.s_.genericScheduler)
        .subscribe(
            [weak, languages](bool) {
              // Reading starts once the languages have been added, and they are handed on to the
              // importer. On an error no import starts; the offer is already cleared, so the next
              // press can ask again.
              if (auto me = weak.lock()) me->startReading(languages);
            },
            [weak](std::exception_ptr error) {
              if (auto me = weak.lock()) {
                me->loadingMessageRelay.accept(LoadingMessage::hide);
                me->errorAlerts.accept(error);
              }
            })
        .disposed(self.disposeBag);
  });
}

void ImportAdapter::startReading(const std::vector<KnownLanguage>& addedLanguages) {
  if (importing_) return;
  loadingMessageRelay.accept(LoadingMessage::importing);
  auto stream = s_.masterFileImporter->importFiles(importFileList_, strategy_, addedLanguages);
  // No stream means no import: importing_ stays false, and the message put up above has to be
  // taken down here.
  if (!stream) {
    loadingMessageRelay.accept(LoadingMessage::hide);
    return;
  }
  importing_ = true;
  // Needed after an answered offer, since startImport cleared busy_ when it asked the question.
  busy_ = true;
  // One gate serves all runs of this adapter, so it is reset before this run's stream is
  // subscribed to.
  s_.writeGate->reset();
  // Published before subscribing, so that it does not overwrite a writing phase the gate reports.
  importPhaseRelay.accept(ImportPhase::reading);
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  importSubscription_ = stream->observeOn(s_.genericScheduler)
                            .subscribe(
                                [weak](const ImportOutcome& outcome) {
                                  if (auto self = weak.lock()) self->finishImport(outcome);
                                },
                                [weak](std::exception_ptr error) {
                                  if (auto self = weak.lock()) self->failImport(error);
                                });
  // Kept both in the member, for cancelImport to dispose of, and in the bag with the other
  // subscriptions.
  importSubscription_.disposed(disposeBag);
}

void ImportAdapter::cancelImport() {
  onGeneric([](ImportAdapter& self) {
    // The gate is asked last, and just while an import runs. If it refuses, nothing changes and
    // the run goes on to finishImport or failImport. After a cancel the files and the strategy are
    // kept, so the import can be started again.
    if (!self.importing_ || !self.s_.writeGate->cancel()) return;
    self.importSubscription_.dispose();
    self.importing_ = false;
    self.busy_ = false;
    self.importPhaseRelay.accept(ImportPhase::idle);
    self.loadingMessageRelay.accept(LoadingMessage::hide);
  });
}

namespace {

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

}  // namespace

// Gives one line for each replaced text, then one for each key brought back: two texts and one key
// make three lines, the key's last.
std::vector<std::string> overwrittenNotes(const KeysOverwritten& overwritten,
                                          const std::map<std::string, std::string>& names,
                                          const std::function<std::string(const platform::docdb::Timestamp&)>& dateText) {
  using platform::strings::localized;
  using platform::strings::localizedFormat;
  std::vector<std::string> notes;
  for (const auto& value : overwritten.replaced) {
    // The locale id is what stands before the first "|~|": "de|~|x" gives "de". Without the
    // separator, find returns npos and the whole id is taken.
    const std::string localeId = value.valueId.substr(0, value.valueId.find("|~|"));
    const auto& language = LanguageProviderImpl::shared().languageForStoredLocaleId(localeId).get();
    const std::string named = language.localizedName.empty() ? localeId : language.localizedName;
    auto name = names.find(value.by);
    // A writer missing from the map and one with an empty name both read as unknown.
    const std::string who =
        name != names.end() && !name->second.empty() ? name->second : localized("import_replaced_by_unknown");
    const std::string when = value.at && dateText ? dateText(*value.at) : std::string();
    const std::string key = quoted(value.keyId), theirs = quoted(value.theirs);
    // The undated wording is used when the text has no time or no date formatter was given.
    notes.push_back(when.empty() ? localizedFormat("import_replaced_text_undated", {key, named, theirs, who})
                                 : localizedFormat("import_replaced_text", {key, named, theirs, who, when}));
  }
  for (const auto& key : overwritten.broughtBack) notes.push_back(localizedFormat("import_brought_back_key", {quoted(key)}));
  return notes;
}

void ImportAdapter::finishImport(const ImportOutcome& outcome) {
  // Drops an outcome that was already on its way when the import was cancelled.
  if (!importing_) return;
  importing_ = false;
  busy_ = false;
  importPhaseRelay.accept(ImportPhase::idle);
  keyStatisticsSubject.onNext(outcome.statistics.allKeysAfterImport);
  // The notes and counts start empty here and are filled in by name further down.
  FinishedImport finished{outcome.importedFiles, unreadable_, {}, 0, 0};
  finished.waitsForServer = outcome.waitsForServer;
  finished.askedWrites = outcome.askedWrites;
  finished.askedLater = outcome.askedLater;
  // The results show names and counts; a large file's contents (tens of MB)
  // would be copied again on the GUI thread with them.
  for (auto& file : finished.files) std::string().swap(file.fileContents);
  // The results list the files as the screen did, whatever order the importer returned them in.
  std::stable_sort(finished.files.begin(), finished.files.end(),
                   [](const ImportFileViewModel& a, const ImportFileViewModel& b) { return a.importOrder < b.importOrder; });
  const KeysOverwritten& overwritten = outcome.overwritten;
  finished.replacedTexts = overwritten.replaced.size();
  finished.broughtBackKeys = overwritten.broughtBack.size();
  finished.deletedKeys = outcome.deletedKeys;
  finished.deletedTexts = outcome.deletedTexts;
  std::vector<std::string> writers;
  // Lists each writer once, in order of first appearance: texts replaced by a, b, a ask for the
  // names of a and b.
  for (const auto& value : overwritten.replaced)
    if (std::find(writers.begin(), writers.end(), value.by) == writers.end()) writers.push_back(value.by);
  // With no text replaced, or no way to look names up, the result goes out at once; any writers
  // then read as unknown.
  if (writers.empty() || !s_.naming.names) {
    finished.overwritten = overwrittenNotes(overwritten, {}, s_.naming.dateText);
    importProcessingFinished.accept(finished);
    return;
  }
  // The results name who wrote each text replaced, once their names are read.
  std::weak_ptr<ImportAdapter> weak = weak_from_this();
  // Until the names arrive the import counts as ended, but the files stay listed and the loading
  // message stays up, because resetAfterImport runs on importProcessingFinished. `overwritten` is
  // captured by value, as the outcome it refers to may be gone by then.
  s_.naming.names(std::move(writers), [weak, finished, overwritten](std::map<std::string, std::string> names) mutable {
    auto self = weak.lock();
    if (!self) return;
    // The names may come on any thread, so the result is completed and sent from the generic
    // scheduler.
    self->onGeneric([finished = std::move(finished), overwritten, names = std::move(names)](ImportAdapter& me) mutable {
      finished.overwritten = overwrittenNotes(overwritten, names, me.s_.naming.dateText);
      me.importProcessingFinished.accept(finished);
    });
  });
}

// Leaves the files, languages and strategy as they are, so the user can try again. Like
// finishImport, it ignores what arrives after a cancel.
void ImportAdapter::failImport(std::exception_ptr error) {
  if (!importing_) return;
  importing_ = false;
  busy_ = false;
  importPhaseRelay.accept(ImportPhase::idle);
  loadingMessageRelay.accept(LoadingMessage::hideWithFailure);
  errorAlerts.accept(error);
}

// Follows importProcessingFinished, not finishImport directly, so the results have been handed
// over before the list is emptied.
void ImportAdapter::resetAfterImport() {
  importFileList_.clear();
  origins_.clear();
  unreadable_.clear();
  strategy_ = KeyMergingStrategy::mergeWithExistingKeys;
  validateForm();
  // Not left to validateForm, which reloads just when validity changes.
  reload(true);
  loadingMessageRelay.accept(LoadingMessage::hideWithSuccess);
}

// Builds a section's rows as copies of the current state, so a later change shows after the next
// reload.
std::vector<ImportRow> ImportAdapter::items(ImportSection section) const {
  std::vector<ImportRow> rows;
  switch (section) {
    case ImportSection::fileNameAndLanguageTitle:
      // Depends on files alone: when nothing but unreadable items is listed, neither this title
      // nor the callout below appears.
      if (!importFileList_.empty()) rows.push_back(ImportTitleRow{});
      break;
    case ImportSection::getStartedCallout:
      if (importFileList_.empty() && unreadable_.empty())
        rows.push_back(ImportCalloutRow{localized("select_files_to_get_started_catalyst")});
      break;
    case ImportSection::filesToImport:
      // The files, then what was dropped but could not be read.
      rows.assign(importFileList_.begin(), importFileList_.end());
      rows.insert(rows.end(), unreadable_.begin(), unreadable_.end());
      break;
    case ImportSection::dragAndDropArea:
      rows.push_back(ImportDropAreaRow{localized("drag_area_description"), localized("common_browse_files"), s_.canUserEditEntity});
      break;
    case ImportSection::keyImportingStrategyTitle:
      rows.push_back(HeaderWithTitleViewModel{localized("title_key_merging_options"), std::nullopt, true, std::nullopt,
                                              -1, std::nullopt});
      break;
    case ImportSection::keyImportingStrategy:
      // The row equal to strategy_ is the selected one, so exactly one is.
      for (const auto strategy : allStrategies())
        rows.push_back(SelectableOptionViewModel{strategyOption(strategy), strategy == strategy_, false, true});
      break;
    case ImportSection::keyImportingStrategyDescription:
      rows.push_back(ImportCalloutRow{strategyOption(strategy_).description});
      break;
    case ImportSection::importButton:
      // On the desktop the import button sits in the bottom bar.
      break;
  }
  return rows;
}

// Call it after the state has changed. Sections without rows are added too, which lets
// ImportListSnapshot::rows tell an empty section from an absent one.
void ImportAdapter::reload(bool animated) {
  ImportListSnapshot snapshot;
  snapshot.animated = animated;
  for (const auto section : ViewSectionTraits<ImportSection>::allCases())
    snapshot.sections.emplace_back(section, items(section));
  snapshotRelay.accept(snapshot);
}

}  // namespace tavrine
