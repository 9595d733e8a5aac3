/*
 * The enumeration and its coded table list the same formats, and the table gives each a text as
 * its raw value. Reordering the enumerators therefore leaves the raw values alone, while editing a
 * string in the table changes one.
 */
#pragma once
// The import formats; the raw value is the case name.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedImportFile {
  appleStrings,
  appleStringsDict,
  json,
  csv,
  excel,
  androidXmlStrings,
  xliff,
  resourcesFile,
  poFile,
  xcodeStringCatalog,
  unsupported,
};

template <>
struct CodedEnumTable<SupportedImportFile> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  // The size is written by hand: a further format needs its enumerator, its row and a 12 here.
  static constexpr std::array<CodedCase<SupportedImportFile>, 11> cases{{
      {SupportedImportFile::appleStrings, "appleStrings"},
      {SupportedImportFile::appleStringsDict, "appleStringsDict"},
      {SupportedImportFile::json, "json"},
      {SupportedImportFile::csv, "csv"},
      {SupportedImportFile::excel, "excel"},
      {SupportedImportFile::androidXmlStrings, "androidXmlStrings"},
      {SupportedImportFile::xliff, "xliff"},
      {SupportedImportFile::resourcesFile, "resourcesFile"},
      {SupportedImportFile::poFile, "poFile"},
      {SupportedImportFile::xcodeStringCatalog, "xcodeStringCatalog"},
      {SupportedImportFile::unsupported, "unsupported"},
  }};
};

}  // namespace tavrine
