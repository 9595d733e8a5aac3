/*
 * Builds the default path templates and the help text beside the path field from the format table.
 * A default is a start chosen by the delivery followed by the pattern of the format's row; tokens
 * stay unexpanded. The documents prefix is fixed at construction and affects file system
 * deliveries only.
 */
#include "Tavrine/export/paths/DynamicPathHelper.h"

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/shared/BuildSettings.h"
#include "platform/fs/Folders.h"
#include "platform/strings/Strings.h"

#include <utility>

namespace tavrine {

namespace {

// Folder templates start at the user's documents or the repository root;
// archive templates at the archive root.
std::string patternFor(const std::optional<ExportPathPattern>& pattern, ExportFileDelivery delivery,
                       const std::string& documents) {
  // A format without a pattern for this path has no default, shown as an empty template.
  if (!pattern) return {};
  if (delivery == ExportFileDelivery::zipArchive) return std::string(pattern->archive);
  // No separator is added before the folder pattern. With "~/Documents/" the result begins
  // "~/Documents/{project_name}", for a repository "/{project_name}".
  return (delivery == ExportFileDelivery::fileSystem ? documents : "/") + std::string("{project_name}") +
         std::string(pattern->folder);
}

}  // namespace

DynamicPathHelperImpl::DynamicPathHelperImpl(std::string documentsPrefix) : documentsPrefix_(std::move(documentsPrefix)) {
  // The project name is appended directly to the prefix, so it must end in a slash; an empty
  // prefix becomes "/".
  if (documentsPrefix_.empty() || documentsPrefix_.back() != '/') documentsPrefix_ += '/';
}

std::string DynamicPathHelperImpl::desktopDocumentsPrefix() {
  // A folder that exists on this desktop: a template that starts in a missing one could never run.
  const auto home = platform::fs::homeFolder().lexically_normal();
  const auto documents = platform::fs::documentsFolder();
  const auto below = documents.lexically_relative(home);
  // A documents folder outside the home folder, such as /data/docs, has a relative path that
  // starts with ".." and is kept absolute: "/data/docs/".
  if (below.empty() || *below.begin() == "..") return documents.string() + "/";
  // The relative path is "." when both folders are the same; without this case the template would
  // start with "~/./".
  if (below == ".") return "~/";
  return "~/" + below.string() + "/";
}

std::string DynamicPathHelperImpl::defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  return patternFor(exportFormatRow(format).path, delivery, documentsPrefix_);
}

std::string DynamicPathHelperImpl::defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const {
  return patternFor(exportFormatRow(format).basePath, delivery, documentsPrefix_);
}

PathDescription DynamicPathHelperImpl::pathDescription(SupportedExportFile format, ProjectKeyType keyType) const {
  // Assets share one description whatever the format; only text exports add a note from the
  // format's row.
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
