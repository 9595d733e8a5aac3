#pragma once
// The fields a batch import merges for a key, encoded straight from the key:
// the document of key.toDbModel().toImportDictionary(), without the stored
// record or a map of maps in between (an import makes one for each of its
// keys).

#include "platform/docdb/FieldsEncoder.h"

namespace tavrine {

struct TranslationKeyViewModel;

platform::docdb::EncodedFields keyImportFields(const TranslationKeyViewModel& key);

}  // namespace tavrine
