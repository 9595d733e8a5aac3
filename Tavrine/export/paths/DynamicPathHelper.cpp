#include "Tavrine/export/paths/DynamicPathHelper.h"

#include "Tavrine/shared/BuildSettings.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Folder templates start at the user's documents or the repository root;
// archive templates at the archive root.
std::string prefixed(ExportFileDelivery delivery, const std::string& rest) {
  return (delivery == ExportFileDelivery::fileSystem ? "~/Documents/" : "/") + std::string("{project_name}") + rest;
}

}  // namespace

std::string DynamicPathHelperImpl::defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  const bool zip = delivery == ExportFileDelivery::zipArchive;
  switch (format) {
    case SupportedExportFile::appleStrings:
      return zip ? "/{language_tag}.lproj/{table_name}.strings" : prefixed(delivery, "/src/{language_tag}.lproj/{table_name}.strings");
    case SupportedExportFile::xcodeStringCatalog:
      return zip ? "/i18n/{table_name}.xcstrings" : prefixed(delivery, "/src/i18n/{table_name}.xcstrings");
    case SupportedExportFile::json:
      return zip ? "/{project_name}/{locale_id}.json" : prefixed(delivery, "/src/{table_name}/{locale_id}.json");
    case SupportedExportFile::csv:
      return zip ? "/{project_name}/{table_name}/{locale_id}.csv" : prefixed(delivery, "/src/{table_name}/{locale_id}.csv");
    case SupportedExportFile::unrealEnginePo:
      return zip ? "/{project_name}/{language_tag}.po" : prefixed(delivery, "/src/{language_tag}.po");
    case SupportedExportFile::androidXml:
      return zip ? "/res/values-{android_language_tag}/{table_name}.xml"
                 : prefixed(delivery, "/src/res/values-{android_language_tag}/{table_name}.xml");
    case SupportedExportFile::visualStudioResources:
      return zip ? "/Strings/{language_tag}/{table_name}.resw" : prefixed(delivery, "/src/Strings/{language_tag}/{table_name}.resw");
    case SupportedExportFile::unityXliff:
      return zip ? "/{project_name}{locale_id}.xliff" : prefixed(delivery, "/src/Strings/{table_name}/{locale_id}.xliff");
    case SupportedExportFile::variousLocalizableDocument:
      return zip ? "/{project_name}/{key}/{file_name}.{locale_id}.{file_extension}"
                 : prefixed(delivery, "/{key}/{file_name}.{locale_id}.{file_extension}");
    case SupportedExportFile::unsupported:
      break;
  }
  return {};
}

std::string DynamicPathHelperImpl::defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  const bool zip = delivery == ExportFileDelivery::zipArchive;
  switch (format) {
    case SupportedExportFile::appleStrings:
      return zip ? "/Base.lproj/{table_name}.strings" : prefixed(delivery, "/src/Base.lproj/{table_name}.strings");
    case SupportedExportFile::xcodeStringCatalog:
      return zip ? "/i18n/{table_name}.xcstrings" : prefixed(delivery, "/src/i18n/{table_name}.xcstrings");
    case SupportedExportFile::json:
      return zip ? "/{project_name}/base.json" : prefixed(delivery, "/src/{table_name}/base.json");
    case SupportedExportFile::csv:
      return zip ? "/{project_name}/{table_name}.csv" : prefixed(delivery, "/src/{table_name}.csv");
    case SupportedExportFile::unrealEnginePo:
      return zip ? "/{project_name}/{table_name}.po" : prefixed(delivery, "/src/{table_name}.po");
    case SupportedExportFile::androidXml:
      return zip ? "/res/values/{table_name}.xml" : prefixed(delivery, "/src/res/values/{table_name}.xml");
    case SupportedExportFile::visualStudioResources:
      return zip ? "/Strings/{table_name}.resw" : prefixed(delivery, "/src/Strings/{table_name}.resw");
    case SupportedExportFile::unityXliff:
      return zip ? "/{project_name}/{table_name}.xliff" : prefixed(delivery, "/src/Strings/{table_name}.xliff");
    case SupportedExportFile::variousLocalizableDocument:
      return zip ? "/{project_name}/{key}/{file_name}.{file_extension}" : prefixed(delivery, "/{key}/{file_name}.{file_extension}");
    case SupportedExportFile::unsupported:
      break;
  }
  return {};
}

PathDescription DynamicPathHelperImpl::pathDescription(SupportedExportFile format, ProjectKeyType keyType) const {
  if (keyType == ProjectKeyType::localizableAssets) {
    return {platform::strings::localized("dynamic_path_description_for_localizable_content"),
            BuildSettings::value("pathTemplateHelpForAssets", "https://tavrine.io/help/export-paths-assets")};
  }
  std::string text = platform::strings::localized("dynamic_path_description_for_editable_text");
  if (format == SupportedExportFile::appleStrings) {
    text += " " + platform::strings::localized("additional_information_for_apple_strings_file");
  }
  return {std::move(text), BuildSettings::value("pathTemplateHelpForText", "https://tavrine.io/help/export-paths")};
}

}  // namespace tavrine
