#include "Tavrine/export/paths/DynamicPathHelper.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/shared/BuildSettings.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Folder templates start at the user's documents or the repository root;
// archive templates at the archive root.
std::string patternFor(const std::optional<ExportPathPattern>& pattern, ExportFileDelivery delivery) {
  if (!pattern) return {};
  if (delivery == ExportFileDelivery::zipArchive) return std::string(pattern->archive);
  return (delivery == ExportFileDelivery::fileSystem ? "~/Documents/" : "/") + std::string("{project_name}") +
         std::string(pattern->folder);
}

}  // namespace

std::string DynamicPathHelperImpl::defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  return patternFor(exportFormatRow(format).path, delivery);
}

std::string DynamicPathHelperImpl::defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  return patternFor(exportFormatRow(format).basePath, delivery);
}

PathDescription DynamicPathHelperImpl::pathDescription(SupportedExportFile format, ProjectKeyType keyType) const {
  if (keyType == ProjectKeyType::localizableAssets) {
    return {platform::strings::localized("dynamic_path_description_for_localizable_content"),
            BuildSettings::value("pathTemplateHelpForAssets", "https://tavrine.io/help/export-paths-assets")};
  }
  std::string text = platform::strings::localized("dynamic_path_description_for_editable_text");
  if (const auto note = exportFormatRow(format).pathNoteKey; !note.empty()) {
    text += " " + platform::strings::localized(std::string(note));
  }
  return {std::move(text), BuildSettings::value("pathTemplateHelpForText", "https://tavrine.io/help/export-paths")};
}

}  // namespace tavrine
