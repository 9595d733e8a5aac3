#pragma once
// How imported keys meet the project's keys: same-name keys are folded into
// one, unknown names dropped for update-only; exact, case-sensitive ids.

#include <map>
#include <string>
#include <vector>

#include "Tavrine/import/model/ImportFileOptions.h"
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

}  // namespace tavrine
