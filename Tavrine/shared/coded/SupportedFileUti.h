/*
 * Pairs each recognised file type with a fixed integer that is independent of its position in the
 * enum. The enumerators have implicit values from 0 to 38, while the table holds the numbers to
 * store, so conversions have to go through the table and not through a cast.
 */
#pragma once
// The file types the program recognises, with their stored integer raw
// values. Coded names in the form of CodedEnum.h.

#include <cstdint>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Casting gives the wrong number without any error: json is 28 by position but 54 in the table,
// where 28 belongs to tiff. New types can be inserted anywhere here, as long as existing rows keep
// their integers.
enum class SupportedFileUti {
  unsupported,
  pages,
  word,
  powerPoint,
  keynote,
  numbers,
  pdf,
  png,
  jpeg,
  jpeg2000,
  svg,
  tiff,
  appleStrings,
  appleStringsDict,
  xcodeStringCatalog,
  text,
  plainText,
  utf8PlainText,
  utf16ExternalPlainText,
  utf16PlainText,
  delimitedText,
  commaSeperatedText,
  tabSeparatedText,
  utf8TabSeparatedText,
  rtf,
  xml,
  xliff,
  resw,
  json,
  xmlPropertyList,
  excel,
  portableObject,
  audioFile,
  videoFile,
  fontFile,
  folder,
  fileUrl,
  unrealEngineAsset,
  unityAssetYamlBased,
};

template <>
struct CodedEnumTable<SupportedFileUti> {
  static constexpr unsigned traits = kAllCases | kCoded;
  // Rows follow the enum's order, not the integers': fontFile has 204 and folder, right after it,
  // 81. A binary search by raw value would therefore fail. A new type needs an unused integer and
  // a larger array size.
  static constexpr std::array<CodedCase<SupportedFileUti, std::int64_t>, 39> cases{{
      {SupportedFileUti::unsupported, 0},
      {SupportedFileUti::pages, 2},
      {SupportedFileUti::word, 4},
      {SupportedFileUti::powerPoint, 5},
      {SupportedFileUti::keynote, 6},
      {SupportedFileUti::numbers, 7},
      {SupportedFileUti::pdf, 8},
      {SupportedFileUti::png, 21},
      {SupportedFileUti::jpeg, 22},
      {SupportedFileUti::jpeg2000, 23},
      {SupportedFileUti::svg, 24},
      {SupportedFileUti::tiff, 28},
      {SupportedFileUti::appleStrings, 30},
      {SupportedFileUti::appleStringsDict, 31},
      {SupportedFileUti::xcodeStringCatalog, 32},
      {SupportedFileUti::text, 41},
      {SupportedFileUti::plainText, 42},
      {SupportedFileUti::utf8PlainText, 43},
      {SupportedFileUti::utf16ExternalPlainText, 44},
      {SupportedFileUti::utf16PlainText, 45},
      {SupportedFileUti::delimitedText, 46},
      {SupportedFileUti::commaSeperatedText, 47},
      {SupportedFileUti::tabSeparatedText, 48},
      {SupportedFileUti::utf8TabSeparatedText, 49},
      {SupportedFileUti::rtf, 50},
      {SupportedFileUti::xml, 51},
      {SupportedFileUti::xliff, 52},
      {SupportedFileUti::resw, 53},
      {SupportedFileUti::json, 54},
      {SupportedFileUti::xmlPropertyList, 55},
      {SupportedFileUti::excel, 56},
      {SupportedFileUti::portableObject, 57},
      {SupportedFileUti::audioFile, 60},
      {SupportedFileUti::videoFile, 170},
      {SupportedFileUti::fontFile, 204},
      {SupportedFileUti::folder, 81},
      {SupportedFileUti::fileUrl, 82},
      {SupportedFileUti::unrealEngineAsset, 130},
      {SupportedFileUti::unityAssetYamlBased, 140},
  }};
};

}  // namespace tavrine
