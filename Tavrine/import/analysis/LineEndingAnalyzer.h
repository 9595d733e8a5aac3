#pragma once
// The new-line style of a file, or its format's default when it has none.

#include <string_view>

#include "Tavrine/import/model/SupportedImportFile.h"
#include "Tavrine/import/options/NewLine.h"

namespace tavrine {

class LineEndingAnalyzer {
 public:
  virtual ~LineEndingAnalyzer() = default;
  virtual NewLine analyze(SupportedImportFile format, std::string_view contents) const = 0;
};

class LineEndingAnalyzerImpl : public LineEndingAnalyzer {
 public:
  NewLine analyze(SupportedImportFile format, std::string_view contents) const override;
};

}  // namespace tavrine
