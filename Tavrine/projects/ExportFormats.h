#pragma once
// The export formats' stored raw values (export templates keep the integer)
// and their fixed identifiers; the rest of each format is its row in
// Tavrine/export/formats.

#include <cstdint>

#include "Tavrine/projects/SupportedExportFile.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

template <>
struct CodedEnumTable<SupportedExportFile> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedExportFile, std::int64_t>, 10> cases{{
      {SupportedExportFile::appleStrings, 88, "MudF8Aim0YXF9E1Euj2g"},
      {SupportedExportFile::xcodeStringCatalog, 35, "MqAUzDh9IEbeioL79z6N"},
      {SupportedExportFile::json, 30, "YpNznQLwugTGn4wYqXYA"},
      {SupportedExportFile::csv, 71, "Y6lyrs9QahOeyNQYMycT"},
      {SupportedExportFile::unrealEnginePo, 6, "GRwmZVKRtBaTXfN7OhcE"},
      {SupportedExportFile::androidXml, 13, "EGMXBejpqwmeIpLM6RZP"},
      {SupportedExportFile::visualStudioResources, 64, "wm8meK2qGIVRGSRMSTUH"},
      {SupportedExportFile::unityXliff, 82, "9uFO3Lc6rQDxE4U6Cjm5"},
      {SupportedExportFile::variousLocalizableDocument, 11, "HdBaF3VJPHIQxWZcYhP0"},
      {SupportedExportFile::unsupported, 0, "rASyUOrM7o1EnRgRjnEm"},
  }};
};

}  // namespace tavrine
