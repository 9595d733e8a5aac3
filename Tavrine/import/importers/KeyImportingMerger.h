#pragma once
// How imported keys meet the project's keys: same-name keys are folded into
// one, unknown names dropped for update-only; exact, case-sensitive ids.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/model/ImportFileOptions.h"
#include "Tavrine/translations/keys/IncomingKeys.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

struct ImportKeyStatistics {
  std::vector<TranslationKeyViewModel> allKeysAfterImport;
  std::vector<TranslationKeyViewModel> mergedKeys;
  int numberOfKeysBeforeImport = 0;
  int numberOfKeysThatWillBeUpdated = 0;
  int numberOfKeysThatWillBeInserted = 0;
  friend bool operator==(const ImportKeyStatistics&, const ImportKeyStatistics&) = default;
};

class KeyImportingMerger {
 public:
  virtual ~KeyImportingMerger() = default;
  // Takes the imported keys: they become the merged keys without a copy.
  virtual ImportKeyStatistics merge(std::vector<TranslationKeyViewModel> imported,
                                    const std::vector<TranslationKeyViewModel>& existing,
                                    KeyMergingStrategy strategy) const = 0;
  // The same but allKeysAfterImport, left empty: keysAfterImport gives it
  // apart, so an import copies the keys for it while the merged ones are
  // written.
  virtual ImportKeyStatistics mergeKeys(std::vector<TranslationKeyViewModel> imported,
                                        const std::vector<TranslationKeyViewModel>& existing,
                                        KeyMergingStrategy strategy) const = 0;
  // The project's keys once the merged keys are in: the existing ones in
  // their order (each id once), a merged key in the place of its existing
  // one, the new ones after them.
  static std::vector<TranslationKeyViewModel> keysAfterImport(const std::vector<TranslationKeyViewModel>& existing,
                                                              const std::vector<TranslationKeyViewModel>& merged);
};

class KeyImportingMergerImpl : public KeyImportingMerger {
 public:
  ImportKeyStatistics merge(std::vector<TranslationKeyViewModel> imported,
                            const std::vector<TranslationKeyViewModel>& existing,
                            KeyMergingStrategy strategy) const override;
  ImportKeyStatistics mergeKeys(std::vector<TranslationKeyViewModel> imported,
                                const std::vector<TranslationKeyViewModel>& existing,
                                KeyMergingStrategy strategy) const override;

  static void mergeTranslationValues(const TranslationValueMap& source,
                                     TranslationValueMap& target);
  static void mergeCustomAttributes(const std::map<std::string, std::string>& source,
                                    std::map<std::string, std::string>& target);
  // An existing key met by an imported one of the same id.
  static TranslationKeyViewModel withExisting(const TranslationKeyViewModel& existing,
                                              const TranslationKeyViewModel& imported);
  // Two imported keys of one id, the earlier one first.
  static TranslationKeyViewModel withDuplicate(const TranslationKeyViewModel& earlier,
                                               const TranslationKeyViewModel& later);
};

// The merge of KeyImportingMergerImpl::mergeKeys as the keys arrive from a
// read (KeyRunSink), into keys the writes take as they are published: a
// merged key is published once the last entry of its name is in, so a name
// repeated later in the file is folded before its key is written.
class ArrivingMerge : public KeyRunSink {
 public:
  ArrivingMerge(std::shared_ptr<IncomingKeys> into, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
                KeyMergingStrategy strategy);
  void expect(std::vector<std::string_view> ids) override;
  void run(std::size_t through, std::vector<TranslationKeyViewModel>& keys,
           const std::vector<std::uint32_t>& entries) override;
  void abandon(std::exception_ptr error) override;
  bool started() const override { return started_; }
  // Once the read has ended: keys it gave in one list (a reader that does
  // not hand them on) are merged now, and every key is in.
  void finish(std::vector<TranslationKeyViewModel>& unhanded);
  // The keys the read gave, before the merge.
  std::size_t imported() const { return imported_; }
  // mergeKeys' statistics but the merged keys, which are `into`'s.
  ImportKeyStatistics statistics() const;

 private:
  void take(TranslationKeyViewModel& key, std::uint32_t entry);
  std::shared_ptr<IncomingKeys> into_;
  std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing_;
  std::unordered_map<std::string_view, const TranslationKeyViewModel*> existingById_;
  KeyMergingStrategy strategy_;
  bool started_ = false, ended_ = false;
  std::size_t imported_ = 0;
  int inserted_ = 0, updated_ = 0;
  // Per entry: its id's hash and the first entry of its id; per first
  // entry: the last of its id, and its merged key's index + 1 (0: none yet).
  std::vector<std::size_t> hashOf_;
  std::vector<std::uint32_t> firstOf_, lastOf_, mergedAt_;
  // Merged keys not final yet, in order: index and the last entry of their id.
  std::deque<std::pair<std::size_t, std::uint32_t>> open_;
};

}  // namespace tavrine
