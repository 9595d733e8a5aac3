#pragma once
// String catalogs (.xcstrings): one document per table holding every target
// language, each text after the key's capitalization with its placeholders
// in the style of the options.

#include <set>
#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class StringCatalogFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // One file per table name, its bytes as data content. Throws ExportError
  // when a table cannot be written (text that is not UTF-8).
  std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys,
                                             const std::vector<KnownLanguage>& targetLanguages,
                                             const std::set<std::string>& tableNames,
                                             const ProjectViewModel& project, const ExportFileSpecsViewModel& options,
                                             ExportProgress* progress) const;
};

}  // namespace tavrine
