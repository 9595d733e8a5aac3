#pragma once
// The older generation of the key provider, for export templates, filters,
// tasks, Git runs, machine translation and the importer: loads at once on
// every change, asks the server for keys modified strictly after the newest
// modification it has seen, imports the import map form and waits for each
// commit, and can remove a key document for good. It is TranslationKeyProvider2
// with those choices made, and keeps its thread rule.

#include <memory>

#include "Tavrine/translations/keys/TranslationKeyProvider2.h"

namespace tavrine {

class TranslationKeyProvider : public TranslationKeyProvider2 {
 public:
  explicit TranslationKeyProvider(Dependencies dependencies);
  // Without `permanently` the soft delete of the newer provider.
  platform::rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key, bool permanently);
};

}  // namespace tavrine
