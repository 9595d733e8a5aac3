#pragma once
// Android string resources: one document per language and table, singular
// keys as <string>, plural keys as <plurals> with the language's categories.

#include <set>
#include <string>
#include <vector>

#include "Tavrine/modules/export/generators/BaseFileGenerator.h"
#include "Tavrine/modules/export/model/ExportProgress.h"
#include "Tavrine/modules/export/model/SerializedExportFile.h"
#include "Tavrine/modules/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

// Value text as Android reads it back: XML special characters as entities,
// backslash, quotes, apostrophe, new line and tab with a backslash, and a
// leading "@" or "?" escaped so it is no resource reference.
std::string escapeAndroidValue(std::string_view text);

// A comment text that cannot end or break the comment ("--" split up).
std::string xmlCommentText(std::string_view text);

class AndroidXmlFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  std::vector<SerializedExportFile> generateAndroidXmlFiles(const std::vector<TranslationKeyViewModel>& keys,
                                                            const std::vector<KnownLanguage>& languages,
                                                            const std::set<std::string>& tableNames,
                                                            const ExportFileSpecsViewModel& options,
                                                            ExportProgress* progress) const;

 private:
  std::string valueFor(const TranslationKeyViewModel& key, const std::string& text, const KnownLanguage& language,
                       const ExportFileSpecsViewModel& options) const;
};

}  // namespace tavrine
