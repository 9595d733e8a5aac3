#pragma once
// One file on the import screen: its bytes, options, language and status.

#include <optional>
#include <string>

#include "Tavrine/import/model/ImportFileOptions.h"
#include "Tavrine/import/model/ImportFileStatus.h"
#include "Tavrine/import/model/SupportedImportFile.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct ImportFileViewModel {
  std::string id;
  std::string fileName;
  std::string fileContents;
  ImportFileSpecs fileSpecs;
  SupportedImportFile supportedImportFile = SupportedImportFile::unsupported;
  std::optional<KnownLanguage> selectedLanguage;
  ImportFileStatus status;
  int importOrder = 0;

  // The file an options form holds before it is given one.
  static ImportFileViewModel empty() {
    ImportFileViewModel file;
    file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
    file.importOrder = -1;
    return file;
  }
  bool isEmpty() const { return *this == empty(); }

  friend bool operator==(const ImportFileViewModel&, const ImportFileViewModel&) = default;
};

}  // namespace tavrine
