#pragma once
// Android string resources: one document per language and table, singular
// keys as <string>, plural keys as <plurals> with an item for each form the
// key has in the language.

#include <set>
#include <string>
#include <vector>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

// A value written so that Android shows it as it is: XML special characters
// as entities; backslash, quotes, apostrophe, new line and tab with a
// backslash, other control characters as \uXXXX; spaces Android would drop
// or merge in double quotes; a leading "@" or "?" escaped unless the whole
// value is a resource reference. A value holding inline markup keeps its
// elements and CDATA sections; the namespace prefixes of its element names
// are added to `prefixes`. `characterData`: a text that reads as markup is
// written as one CDATA section, as it came.
std::string encodeAndroidValue(std::string_view text, std::set<std::string>* prefixes = nullptr,
                               bool characterData = false);

// A comment text that cannot end or break the comment ("--" split up).
std::string xmlCommentText(std::string_view text);

// The resource name a key is written under: its own, or the one it was read with beside a <plurals> of that name.
std::string resourceNameOf(const TranslationKeyViewModel& key);
// Whether Android's resource compiler takes `name` as a resource name: a
// Unicode identifier start or "_" first, then identifier characters, "_", "."
// and "-"; no Java keyword.
bool isValidAndroidResourceName(std::string_view name);

class AndroidXmlFileGeneratorImpl : public BaseFileGeneratorImpl {
 public:
  // A key whose name is no resource name is left out of every file (a file
  // holding it would not build) and named once in `leftOut`.
  std::vector<SerializedExportFile> generateAndroidXmlFiles(const std::vector<TranslationKeyViewModel>& keys,
                                                            const std::vector<KnownLanguage>& languages,
                                                            const std::set<std::string>& tableNames,
                                                            const ExportFileSpecsViewModel& options,
                                                            ExportProgress* progress,
                                                            std::vector<KeyLeftOut>* leftOut = nullptr) const;

 private:
  std::string valueFor(const TranslationKeyViewModel& key, const std::string& text, const KnownLanguage& language,
                       const ExportFileSpecsViewModel& options, std::set<std::string>& prefixes) const;
};

}  // namespace tavrine
