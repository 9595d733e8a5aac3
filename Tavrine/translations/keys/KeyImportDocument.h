#pragma once
// The fields a batch import merges for a key, encoded straight from the key:
// the document of key.toDbModel().toImportDictionary(), without the stored
// record or a map of maps in between (an import makes one for each of its
// keys).

#include "platform/docdb/FieldsEncoder.h"

namespace tavrine {

struct TranslationKeyViewModel;
class ValuesMadeOver;

// With `only`, of the key's values only those it names (what an import
// changes of a stored key).
platform::docdb::EncodedFields keyImportFields(const TranslationKeyViewModel& key, const ValuesMadeOver* only = nullptr);

}  // namespace tavrine
