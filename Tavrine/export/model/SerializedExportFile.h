#pragma once
// One generated file before it is named by the path template and written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// The companion written beside a main file.
enum class AssociatedExportFile { appleStringsDictFile };

template <>
struct CodedEnumTable<AssociatedExportFile> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<AssociatedExportFile, std::int64_t>, 1> cases{{
      {AssociatedExportFile::appleStringsDictFile, 9},
  }};
};

struct SerializedExportFile {
  KnownLanguage targetLanguage;
  SupportedExportFile targetFileFormat = SupportedExportFile::unsupported;
  std::optional<std::string> serializedContent;
  std::optional<std::string> dataContent;  // bytes, for binary content
  ExportFileSpecsViewModel fileSpecs;
  std::optional<AssociatedExportFile> associatedExportFile;
  std::optional<std::string> targetTableName;
  // Entries the format cannot hold, each named with why; the rest is written.
  std::vector<std::string> leftOutEntries;

  friend bool operator==(const SerializedExportFile&, const SerializedExportFile&) = default;
};

}  // namespace tavrine
