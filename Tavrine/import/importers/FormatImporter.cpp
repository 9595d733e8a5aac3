/*
 * Runs an importer over a list of files one at a time, turning a failure in one file into that
 * file's status, and holds the parts importers build their keys from. importFiles points two
 * thread-local variables at the current file's skip list and sink and then calls importFile, so
 * isUsableKeyName and buildKeysInParts reach them without extra parameters. Large files are built
 * on several threads, either into the result list or, where a sink is set, in short runs handed on
 * in entry order. The thread-locals are set on the importing thread alone, so a helper thread sees
 * both as null.
 */
#include "Tavrine/import/importers/FormatImporter.h"

#include "Tavrine/import/support/TextDecoding.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <utility>
#include <cstdio>
#include <exception>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>

#include "Tavrine/import/support/ExceptionCatcher.h"
#include "platform/crypto/Crypto.h"
#include "platform/sync/Mutex.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/RandomIds.h"
#include "Tavrine/shared/Utf8Text.h"

namespace tavrine {

namespace {

// The keys of the file being read that were skipped, with why, for its results.
thread_local std::vector<std::string>* skippedKeys = nullptr;
// Where the keys of the file being read go as they are built, if anywhere.
thread_local KeyRunSink* keySink = nullptr;

// Drops the note where no list is set, which is the case outside importFiles and on helper
// threads, whose own copy of the pointer is null.
void noteSkipped(std::string_view name, const char* why) {
  if (!skippedKeys) return;
  // Shows at most 60 characters of the name, with an ellipsis only where something was cut off. A
  // name that is not UTF-8 becomes "?", so its raw bytes never reach the results.
  std::string shown = utf8View(name) ? truncatedToCharacters(name, 60) : std::string("?");
  if (shown.size() < name.size() && shown != "?") shown += "\u2026";
  skippedKeys->push_back("\"" + shown + "\": " + why);
}

// What the results screen tells of a file once it is read: the keys left out,
// and a file without a single key as one that holds none.
void explain(ImportFileViewModel& file, std::vector<std::string> skipped) {
  auto& status = file.status;
  if (status.kind == ImportFileStatus::Kind::fullyImported && status.keys == 0) {
    status = ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys);
    return;
  }
  // Skipped names are listed for a partial import only; any other status is left as the importer
  // set it.
  if (status.kind != ImportFileStatus::Kind::partiallyImported) return;
  // An importer's own lines may each tell of several entries: only without them is the rest counted here.
  const bool explained = !status.skippedEntries.empty();
  const int named = static_cast<int>(skipped.size());
  // The names go in front of the importer's own lines. `explained` is worked out before this
  // insert, which could itself make an empty list non-empty.
  status.skippedEntries.insert(status.skippedEntries.begin(), std::make_move_iterator(skipped.begin()),
                               std::make_move_iterator(skipped.end()));
  if (!explained && status.notImported > named) {
    // With notImported at 5 and 2 names listed, the line starts "3 entries"; with 4 names listed
    // it starts "1 entry".
    const int rest = status.notImported - named;
    status.skippedEntries.push_back(std::to_string(rest) + (rest == 1 ? " entry" : " entries") +
                                    " of the file could not be read as a key of this format");
  }
}

}  // namespace

FileImportResult FormatImporter::importFiles(const std::vector<ImportFileViewModel>& files,
                                             const ImportContext& context) const {
  return importFiles(files, context, nullptr);
}

FileImportResult FormatImporter::importFiles(const std::vector<ImportFileViewModel>& files, const ImportContext& context,
                                             KeyRunSink* sink) const {
  FileImportResult result;
  for (const auto& original : files) {
    ImportFileViewModel file = original;
    // A file refused here still appears in the result, so the caller finds a status for each file
    // it passed in.
    if (needsLanguage() && !file.selectedLanguage) {
      file.status = ImportFileStatus::rejected(ImportFailReason::notAssociatedWithALanguage);
      result.importedFiles.push_back(std::move(file));
      continue;
    }
    // Only an importer that does not need a language can get the unknown one here.
    const KnownLanguage language = file.selectedLanguage.value_or(KnownLanguage::makeUnknown());
    std::optional<CaughtError> error;
    // The sizes before the file are what a failure cuts both lists back to.
    const auto keysBefore = result.convertedKeys.size();
    const auto filesBefore = result.importedFiles.size();
    // The file moves into the importer: its contents are not copied again.
    std::vector<std::string> skipped;
    const auto step = [&] {
      skippedKeys = &skipped;
      keySink = sink;
      // A destructor clears the pointers on a throw as well. Otherwise skippedKeys would go on
      // pointing at `skipped`, which ends with this pass of the loop.
      struct Reset {
        ~Reset() { skippedKeys = nullptr, keySink = nullptr; }
      } reset;
      importFile(std::move(file), language, context, result.convertedKeys, result.importedFiles);
    };
    bool read = true;
    try {
      // An importer that opts out runs without ExceptionCatcher, but the catch (...) around both
      // branches still turns a C++ exception into a failed file.
      if (catchesExceptions()) {
        read = ExceptionCatcher::catchException(step, error);
      } else {
        step();
      }
    } catch (...) {
      // Whatever one file throws (out of memory included) is that file's failure,
      // never the end of the whole import.
      read = false;
    }
    // Keys of it already went on their way: the import cannot take them back.
    if (!read && sink && sink->started())
      sink->abandon(std::make_exception_ptr(std::runtime_error("the keys of " + original.fileName + " could not all be read")));
    if (read) {
      for (auto i = filesBefore; i < result.importedFiles.size(); ++i) explain(result.importedFiles[i], std::move(skipped));
    }
    if (!read) {
      // A file that failed halfway gives no keys rather than some of them.
      result.convertedKeys.resize(keysBefore);
      result.importedFiles.resize(filesBefore);
      // `file` may have been moved into the importer by now, so the failed entry is copied from
      // the untouched original.
      ImportFileViewModel failed = original;
      failed.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
      result.importedFiles.push_back(std::move(failed));
    }
  }
  return result;
}

void noteSkippedKey(std::string_view name, const char* why) { noteSkipped(name, why); }

bool isUsableKeyName(std::string_view name) {
  if (name.empty()) {
    std::printf("key skipped: its name is empty\n");
    noteSkipped(name, "a key without a name");
    return false;
  }
  // The limit counts bytes, not characters: 600 characters of three bytes each make 1800 bytes and
  // are refused.
  if (name.size() > 1500) {
    std::printf("key skipped: its name is longer than 1500 bytes: %.40s...\n", std::string(name).c_str());
    noteSkipped(name, "its name is longer than 1500 bytes");
    return false;
  }
  // The database refuses such an id, and with it the whole chunk of keys.
  if (!utf8View(name)) {
    std::printf("key skipped: its name is not UTF-8 text\n");
    noteSkipped(name, "its name is not UTF-8 text");
    return false;
  }
  return true;
}

// The longest id is 1400 bytes of the name, 3 of the ellipsis and 64 hex digits of the digest,
// 1467 in all, which stays under the 1500 that isUsableKeyName accepts. Names of up to 1400 bytes
// come back unchanged.
std::string boundedKeyId(std::string_view name) {
  constexpr std::size_t kPrefixBytes = 1400;
  if (name.size() <= kPrefixBytes) return std::string(name);
  // The name is longer than 1400 bytes here, so name[cut] exists. If a three-byte character starts
  // at byte 1399, bytes 1400 and 1401 continue it; the cut moves back to 1399 and leaves the whole
  // character out.
  std::size_t cut = kPrefixBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  const auto digest =
      platform::crypto::sha256({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
  return std::string(name.substr(0, cut)) + "\xE2\x80\xA6" + platform::crypto::toHex(digest);
}

PluralForm singularFormOf(const KnownLanguage& language) { return singularForm(language); }

// hardware_concurrency may return 0 when the count is not known, which is taken as one thread.
std::size_t importThreads() { return std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 4); }

void runOnThreads(std::size_t count, const std::function<void(std::size_t)>& task) {
  // One slot for each task: a task writes only its own, so no lock is needed. An exception leaving
  // a thread's function would end the program, hence the catch inside `run`.
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(run, i);
    } catch (const std::system_error&) {
      run(i);
    }
  }
  // Task 0 runs on the calling thread once the helpers are started, so it alone sees the caller's
  // thread-local variables.
  if (count > 0) run(0);
  // The helpers use `failures` and `task` by reference, so all of them must be joined before a
  // failure is thrown out of this function.
  for (auto& helper : helpers) helper.join();
  for (auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

void buildKeysInRuns(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                     const std::function<void(std::size_t, std::size_t, std::vector<TranslationKeyViewModel>&)>& build) {
  // Below this, starting threads costs about what they save.
  constexpr std::size_t kPartedKeys = 4096;
  const std::size_t threads = importThreads();
  if (count < kPartedKeys || threads < 2) {
    build(0, count, keys);
    return;
  }
  // The first run goes straight into the list, the others into lists of their own.
  std::vector<std::vector<TranslationKeyViewModel>> runs(threads - 1);
  runOnThreads(threads, [&](std::size_t run) {
    auto& into = run == 0 ? keys : runs[run - 1];
    // Neighbouring runs share a bound, so no entry is missed or built twice. For 4099 entries on 4
    // threads the bounds are 0, 1024, 2049, 3074 and 4099.
    const std::size_t first = count * run / threads, last = count * (run + 1) / threads;
    if (run > 0) into.reserve(last - first);
    build(first, last, into);
  });
  // `keys` may already hold keys from before the call; they stay in front, and the runs follow in
  // entry order.
  std::size_t total = keys.size();
  for (const auto& run : runs) total += run.size();
  keys.reserve(total);
  for (auto& run : runs) std::move(run.begin(), run.end(), std::back_inserter(keys));
}

void buildKeysInParts(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                      const std::function<void(std::size_t, std::vector<TranslationKeyViewModel>&)>& build) {
  buildKeysInRuns(count, keys, [&](std::size_t first, std::size_t last, std::vector<TranslationKeyViewModel>& into) {
    for (std::size_t i = first; i < last; ++i) build(i, into);
  });
}

std::size_t buildKeysInParts(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                             const std::function<void(std::size_t, std::vector<TranslationKeyViewModel>&)>& build,
                             const std::function<std::string_view(std::size_t)>& idOf) {
  // Taking the sink also clears it, so one call in a file streams its keys and a later call for
  // the same file appends to `keys`. It has to be read here because helper threads do not see it.
  KeyRunSink* sink = std::exchange(keySink, nullptr);
  if (!sink) {
    const std::size_t before = keys.size();
    buildKeysInParts(count, keys, build);
    return keys.size() - before;
  }
  std::vector<std::string_view> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(idOf(i));
  // Each key's entry index is handed on as 32 bits, so a larger count could not be represented.
  if (count > UINT32_MAX) throw std::length_error("too many entries in one file");
  sink->expect(std::move(ids));
  // Short runs, so that the first chunk's keys are handed on early; the
  // threads take them in order and whoever ends the next one due hands it
  // and the ones done after it on.
  constexpr std::size_t kRun = 512, kPartedKeys = 4096;
  // Rounds up: 5000 entries make 10 runs, the last holding entries 4608 to 4999. With no entries
  // there are no runs, and the sink gets an empty list of ids and no keys.
  const std::size_t runs = (count + kRun - 1) / kRun;
  const std::size_t threads = count < kPartedKeys ? 1 : std::min(importThreads(), runs);
  std::atomic<std::size_t> nextRun{0}, built{0};
  std::atomic<bool> stop{false};
  platform::Mutex handing;
  struct Run {
    // The two lists run in parallel: entries[k] is the index of the entry that gave keys[k].
    std::vector<TranslationKeyViewModel> keys;
    std::vector<std::uint32_t> entries;
  };
  std::vector<std::optional<Run>> done(runs);
  // `due` is the first run not handed on yet. It and `done` are touched by the threads only while
  // they hold `handing`.
  std::size_t due = 0;
  try {
    runOnThreads(threads, [&](std::size_t) {
      try {
        for (std::size_t run; !stop && (run = nextRun++) < runs;) {
          Run into;
          const std::size_t first = run * kRun, last = std::min(count, first + kRun);
          into.keys.reserve(last - first);
          into.entries.reserve(last - first);
          for (std::size_t i = first; i < last; ++i) {
            build(i, into.keys);
            // Growing `entries` to the size of `keys` fills just the new places with i, so an
            // entry that gives no key adds nothing and one that gives two is recorded twice.
            into.entries.resize(into.keys.size(), static_cast<std::uint32_t>(i));
          }
          built += into.keys.size();
          platform::MutexLock lock(handing);
          done[run] = std::move(into);
          // If run 1 ends before run 0, it waits in `done`; the thread that ends run 0 then hands
          // on both. The sink is called under the lock, so its calls come one at a time and in
          // order.
          for (; due < runs && done[due]; ++due) {
            sink->run(std::min(count, (due + 1) * kRun), done[due]->keys, done[due]->entries);
            done[due].reset();
          }
        }
      } catch (...) {
        // The other threads finish the run they are in and take no further one.
        stop = true;
        throw;
      }
    });
  } catch (...) {
    // runOnThreads throws only after its threads have ended, so no run can reach the sink after
    // this call.
    sink->abandon(std::current_exception());
    throw;
  }
  return built;
}

ImportLanguage KeyFactory::language(const KnownLanguage& language) const {
  return ImportLanguage{&language, LanguageRef(language), isBase(language), singularFormOf(language)};
}

TranslationValueViewModel KeyFactory::value(const KnownLanguage& language, PluralForm form, std::string text,
                                            bool isBaseValue) const {
  return value(this->language(language), form, std::move(text), isBaseValue);
}

TranslationValueViewModel KeyFactory::value(const ImportLanguage& language, PluralForm form, std::string text,
                                            bool isBaseValue) const {
  TranslationValueViewModel v;
  v.isBaseValue = isBaseValue;
  v.localeId = language->localeId;
  v.language = language.ref;
  v.pluralForm = form;
  v.phrase = AttributedText(std::move(text));
  v.providedBy = TranslationProvidedBy::human;
  v.creationDate = date;
  v.modifiedDate = date;
  v.createdBy = context.userId;
  v.modifiedBy = context.userId;
  return v;
}

TranslationKeyViewModel KeyFactory::key(std::string name) const {
  // Keys are made on several threads at once. An engine for each thread avoids both a data race
  // and a lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  TranslationKeyViewModel k;
  // The name is copied here before the next line moves it away.
  k.key = AttributedText(name);
  k.id = std::move(name);
  k.projectId = context.projectId;
  k.secondaryId = randomDocumentId();
  k.bucket = std::uniform_int_distribution<int>(0, 23)(random);
  k.creationDate = date;
  k.modifiedDate = date;
  k.createdBy = context.userId;
  k.modifiedBy = context.userId;
  return k;
}

void KeyFactory::setPluralBasePhrase(TranslationKeyViewModel& key, const KnownLanguage& language) const {
  if (!isBase(language)) return;
  // Looks the value up by locale and singular form. Without such a value the key keeps the base
  // phrase it had. isBase has already made sure that baseLanguage is set.
  const auto it = key.translationValues.find(
      translationValueId(language.localeId, toRaw(singularFormOf(*context.baseLanguage))));
  if (it != key.translationValues.end()) key.basePhrase = it->second.phrase;
}

void KeyFactory::setPluralBasePhrase(TranslationKeyViewModel& key, const ImportLanguage& language) const {
  if (!language.base) return;
  // The base language's own singular form.
  const auto it = key.translationValues.find(translationValueId(language->localeId, toRaw(language.singular)));
  if (it != key.translationValues.end()) key.basePhrase = it->second.phrase;
}

TranslationKeyViewModel KeyFactory::singularKey(std::string name, const KnownLanguage& language, std::string text) const {
  return singularKey(std::move(name), this->language(language), std::move(text));
}

TranslationKeyViewModel KeyFactory::singularKey(std::string name, const ImportLanguage& language, std::string text) const {
  TranslationKeyViewModel k = key(std::move(name));
  // Copies the text before the next line moves it into the value.
  if (language.base) k.basePhrase = text;
  auto v = value(language, language.singular, std::move(text), language.base);
  k.translationValues.emplace(v.id(), std::move(v));
  return k;
}

}  // namespace tavrine

namespace tavrine {

std::string bracketPlaceholders(std::string text, const std::vector<PlaceholderComponents>& lastFirst) {
  for (const auto& p : lastFirst) {
    const auto& r = p.range;
    // Skips an empty or reversed range and one that ends past the text.
    if (r.end <= r.start || r.end > text.size()) continue;
    // The closing bracket goes in first, because an insert at the start would shift the end. For
    // "Hi %s" with the range 3 to 5 the text becomes "Hi %s]" and then "Hi [%s]".
    text.insert(r.end, "]");
    text.insert(r.start, "[");
  }
  return text;
}

}  // namespace tavrine
