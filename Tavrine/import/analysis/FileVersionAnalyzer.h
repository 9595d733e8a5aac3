#pragma once
// The version a file declares of its format (XLIFF, string catalog, RESX).

#include <string_view>

#include "Tavrine/shared/coded/SupportedFileVersion.h"
#include "Tavrine/import/model/SupportedImportFile.h"

namespace tavrine {

class FileVersionAnalyzer {
 public:
  virtual ~FileVersionAnalyzer() = default;
  virtual SupportedFileVersion analyze(SupportedImportFile format, std::string_view contents) const = 0;
};

class FileVersionAnalyzerImpl : public FileVersionAnalyzer {
 public:
  SupportedFileVersion analyze(SupportedImportFile format, std::string_view contents) const override;
};

}  // namespace tavrine
