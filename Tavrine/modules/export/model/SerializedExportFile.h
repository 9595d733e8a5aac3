#pragma once
// One generated file before it is named by the path template and written.

#include <optional>
#include <string>

#include "Tavrine/modules/export/model/ExportFileOptions.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

// The companion written beside a main file.
enum class AssociatedExportFile { appleStringsDictFile };

struct SerializedExportFile {
  KnownLanguage targetLanguage;
  SupportedExportFile targetFileFormat = SupportedExportFile::unsupported;
  std::optional<std::string> serializedContent;
  std::optional<std::string> dataContent;  // bytes, for binary content
  ExportFileSpecsViewModel fileSpecs;
  std::optional<AssociatedExportFile> associatedExportFile;
  std::optional<std::string> targetTableName;

  friend bool operator==(const SerializedExportFile&, const SerializedExportFile&) = default;
};

}  // namespace tavrine
