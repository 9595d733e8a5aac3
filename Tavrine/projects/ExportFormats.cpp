/*
 * Maps an export format to the key of its display name, to the localised name and to its icon.
 * Both switches leave out a default branch, so a compiler can warn when a new format is not
 * handled; unsupported, and any value outside the enum, reaches the return after the switch.
 */
#include "Tavrine/projects/ExportFormats.h"

#include "platform/strings/Strings.h"

namespace tavrine {

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view exportFormatNameKey(SupportedExportFile format) {
  switch (format) {
    case SupportedExportFile::appleStrings: return "file_format_apple_strings";
    case SupportedExportFile::xcodeStringCatalog: return "file_format_xcode_string_catalog";
    case SupportedExportFile::json: return "file_format_web_json";
    case SupportedExportFile::csv: return "file_format_csv";
    case SupportedExportFile::unrealEnginePo: return "file_format_po";
    case SupportedExportFile::androidXml: return "file_format_android_strings";
    case SupportedExportFile::visualStudioResources: return "file_format_resw";
    case SupportedExportFile::unityXliff: return "file_format_xliff";
    case SupportedExportFile::variousLocalizableDocument: return "title_localizable_content";
    case SupportedExportFile::unsupported: break;
  }
  return "not_supported";
}

// An unsupported format is looked up too, under "not_supported", so it gets a name like the
// others.
std::string exportFormatName(SupportedExportFile format) {
  return platform::strings::localized(std::string(exportFormatNameKey(format)));
}

// Icons are not unique: json and variousLocalizableDocument share "icon_file_flat", so a format
// cannot be told from its icon.
std::string_view exportFormatIconName(SupportedExportFile format) {
  switch (format) {
    case SupportedExportFile::appleStrings:
    case SupportedExportFile::xcodeStringCatalog: return "icon_file_apple";
    case SupportedExportFile::json:
    case SupportedExportFile::variousLocalizableDocument: return "icon_file_flat";
    case SupportedExportFile::csv: return "icon_file_csv";
    case SupportedExportFile::unrealEnginePo: return "icon_file_object";
    case SupportedExportFile::androidXml: return "icon_file_android";
    case SupportedExportFile::visualStudioResources: return "icon_file_visual_studio";
    case SupportedExportFile::unityXliff: return "icon_file_unity";
    case SupportedExportFile::unsupported: break;
  }
  return "icon_file_unknown";
}

}  // namespace tavrine
