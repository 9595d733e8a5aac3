#pragma once
// The document a batch import merges for a key, made straight from the key:
// the same map as key.toDbModel().toImportDictionary(), without the stored
// record in between (an import makes one for each of its keys).

#include "platform/docdb/Value.h"

namespace tavrine {

struct TranslationKeyViewModel;

platform::docdb::Map keyImportDocument(const TranslationKeyViewModel& key);

}  // namespace tavrine
