#pragma once
// The .stringsdict companions of an Apple strings export: the plural keys of
// one table and language, and the singular keys with variants (substitutions,
// device texts), as an XML property list, written in memory.

#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "platform/plist/Value.h"

namespace tavrine {

class StringsDictFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // Whether the file carries the value: a singular key's substitutions (as
  // variables of its format) and devices (as a device rule, when it has no
  // substitutions in that language). A plural key's variants it cannot.
  static bool carries(const TranslationKeyViewModel& key, const TranslationValueViewModel& value);

  // Appends one file when a key belongs to the table. Throws ExportError when
  // the property list cannot be written (text that is not UTF-8).
  void generateStringsDictFile(const std::string& tableName, const std::vector<TranslationKeyViewModel>& keys,
                               const ExportFileSpecsViewModel& options, const KnownLanguage& language,
                               ExportProgress* progress, std::vector<SerializedExportFile>& results) const;

 private:
  // The entry of a singular key with variants in some language.
  platform::plist::Value variantEntry(const TranslationKeyViewModel& key, const ExportFileSpecsViewModel& options,
                                      const KnownLanguage& language) const;
};

}  // namespace tavrine
