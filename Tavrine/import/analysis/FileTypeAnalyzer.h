#pragma once
// Which import format a dropped or picked file is, by its type identifier,
// its name and, for plain text and XML, its contents.

#include <string>

#include "Tavrine/import/model/SupportedImportFile.h"

namespace tavrine {

struct ImportDocument {
  std::string contents;
  std::string fileName;
  std::string typeIdentifier;
};

class FileTypeAnalyzer {
 public:
  virtual ~FileTypeAnalyzer() = default;
  virtual SupportedImportFile analyze(const ImportDocument& document) const = 0;
};

class FileTypeAnalyzerImpl : public FileTypeAnalyzer {
 public:
  SupportedImportFile analyze(const ImportDocument& document) const override;
};

}  // namespace tavrine
