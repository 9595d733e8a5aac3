#pragma once
// JSON documents: one object per language and table mapping each key's name
// to its value, or to an object of plural forms. Members sorted, two spaces
// per level, " : " between name and value, "/" escaped. With a delimiter in
// the options, names are paths of nested objects ("a.b" is "b" inside "a").

#include <set>
#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

class JsonFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // Appends exactly one document; all keys go into every table. Throws
  // ExportError when a text is no UTF-8.
  void generateTable(const std::string& tableName, const std::vector<TranslationKeyViewModel>& keys,
                     const ExportFileSpecsViewModel& options, const KnownLanguage& language, ExportProgress* progress,
                     std::vector<SerializedExportFile>& results) const;
};

// A JSON string literal with "/" escaped as well.
std::string jsonStringLiteral(std::string_view text);

}  // namespace tavrine
