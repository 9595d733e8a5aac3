#pragma once
// The frame every format importer follows: files without a language are
// refused, each file's step runs under the exception catcher, and the
// result holds every file with its status and the keys read.

#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

#include "Tavrine/import/importers/ImportContext.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

struct FileImportResult {
  std::vector<ImportFileViewModel> importedFiles;
  std::vector<TranslationKeyViewModel> convertedKeys;
  friend bool operator==(const FileImportResult&, const FileImportResult&) = default;
};

// Where a read hands on its keys as each run of them is built, the first run
// first, rather than in one list at its end.
class KeyRunSink {
 public:
  virtual ~KeyRunSink() = default;
  // Before any key: the id of the key each entry may give, in the entries' order.
  virtual void expect(std::vector<std::string_view> ids) = 0;
  // The keys of the entries before `through` not handed on yet, in order,
  // `entries` the entry of each. The ids given before are not read again.
  virtual void run(std::size_t through, std::vector<TranslationKeyViewModel>& keys,
                   const std::vector<std::uint32_t>& entries) = 0;
  // The read failed after it began to hand on keys.
  virtual void abandon(std::exception_ptr error) = 0;
  virtual bool started() const = 0;
};

class FormatImporter {
 public:
  virtual ~FormatImporter() = default;
  FileImportResult importFiles(const std::vector<ImportFileViewModel>& files, const ImportContext& context) const;
  // The same, the keys of a reader that builds them in runs handed to `sink`
  // as they are built instead of into the result; for one file at a time.
  FileImportResult importFiles(const std::vector<ImportFileViewModel>& files, const ImportContext& context,
                               KeyRunSink* sink) const;

 protected:
  // Reads one file: appends its keys and the file with its status set.
  virtual void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                          std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const = 0;
  // The string catalog carries its own languages; the .stringsdict step runs uncaught.
  virtual bool needsLanguage() const { return true; }
  virtual bool catchesExceptions() const { return true; }
};

// A language of an import as its values need it, looked up once for all
// of them: the pooled language, whether it is the project's base language,
// and its singular form.
struct ImportLanguage {
  const KnownLanguage* known = nullptr;
  LanguageRef ref;
  bool base = false;
  PluralForm singular = PluralForm::other;
  const KnownLanguage& operator*() const { return *known; }
  const KnownLanguage* operator->() const { return known; }
};

// Building blocks of the keys every importer makes.
struct KeyFactory {
  const ImportContext& context;
  platform::docdb::Timestamp date = platform::docdb::Timestamp::now();

  bool isBase(const KnownLanguage& language) const { return context.baseLanguage && *context.baseLanguage == language; }
  // `language` must outlive the result.
  ImportLanguage language(const KnownLanguage& language) const;
  bool isBase(const ImportLanguage& language) const { return language.base; }
  TranslationValueViewModel value(const KnownLanguage& language, PluralForm form, std::string text,
                                  bool isBaseValue) const;
  TranslationValueViewModel value(const ImportLanguage& language, PluralForm form, std::string text,
                                  bool isBaseValue) const;
  // A key without values: name, random secondary id and bucket, audit fields.
  TranslationKeyViewModel key(std::string name) const;
  // The base phrase of a plural key: its base-language value of the project's singular form, if any.
  void setPluralBasePhrase(TranslationKeyViewModel& key, const KnownLanguage& language) const;
  void setPluralBasePhrase(TranslationKeyViewModel& key, const ImportLanguage& language) const;
  // A singular key holding one value under the language's singular form.
  TranslationKeyViewModel singularKey(std::string name, const KnownLanguage& language, std::string text) const;
  TranslationKeyViewModel singularKey(std::string name, const ImportLanguage& language, std::string text) const;
};

PluralForm singularFormOf(const KnownLanguage& language);

// Threads a large file's read takes at once: the machine's, up to four.
std::size_t importThreads();

// Runs task(0) here and task(1) to task(count - 1) on threads of their own
// (here too when no thread can be had), then throws the first task's
// failure, if any, once all have ended.
void runOnThreads(std::size_t count, const std::function<void(std::size_t)>& task);

// Appends the keys of `count` entries to `keys`, `build(first, last, into)`
// appending those of entries first to last - 1 to `into`: for a large count
// on up to four threads, each building one run, the runs joined in order.
// `build` must change nothing it shares with the other runs.
void buildKeysInRuns(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                     const std::function<void(std::size_t, std::size_t, std::vector<TranslationKeyViewModel>&)>& build);

// The same, one entry at a time: `build(i, into)` appends the i-th key (or
// none) to `into`.
void buildKeysInParts(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                      const std::function<void(std::size_t, std::vector<TranslationKeyViewModel>&)>& build);
// The same, `idOf(i)` the id the i-th key has if built: where the file's
// keys go to a KeyRunSink, they are built in short runs taken in order and
// handed on as each run and those before it are done. Gives the keys built.
std::size_t buildKeysInParts(std::size_t count, std::vector<TranslationKeyViewModel>& keys,
                             const std::function<void(std::size_t, std::vector<TranslationKeyViewModel>&)>& build,
                             const std::function<std::string_view(std::size_t)>& idOf);

// False for names a key document cannot carry (empty, or over 1,500 bytes);
// such entries are skipped with a console line giving the reason.
bool isUsableKeyName(std::string_view name);
// Names a key of the file being read that is left out, and why, for its results.
void noteSkippedKey(std::string_view name, const char* why);

// The document id of a name longer than the store takes: its first bytes
// (whole characters), an ellipsis and the SHA-256 of the whole name, so two
// long names differing only past the prefix stay two keys.
std::string boundedKeyId(std::string_view name);

}  // namespace tavrine

#include "Tavrine/translations/detection/PlaceholderComponents.h"

namespace tavrine {

// Encloses each found placeholder in square brackets ('%1$s' becomes
// '[%1$s]'), from the last to the first so earlier ranges stay valid.
std::string bracketPlaceholders(std::string text, const std::vector<PlaceholderComponents>& lastFirst);

}  // namespace tavrine
