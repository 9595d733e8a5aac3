#pragma once
// The default path templates of each format per delivery, and the text shown
// beside the path field.

#include <string>

#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

struct PathDescription {
  std::string text;      // localized; the screen appends its learn-more link
  std::string helpLink;  // an article of the online help, a build setting
};

class DynamicPathHelperImpl {
 public:
  // Folder templates start at `documentsPrefix` ("~/Documents/" or another folder, ending in "/").
  explicit DynamicPathHelperImpl(std::string documentsPrefix = desktopDocumentsPrefix());
  // The user's documents folder as a template's start: below the home folder with "~", else
  // absolute; the home folder ("~/") where the desktop has no documents folder.
  static std::string desktopDocumentsPrefix();
  const std::string& documentsPrefix() const { return documentsPrefix_; }
  // Of the translated files.
  std::string defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const;
  // Of the base-language file, where the template asks for a path of its own.
  std::string defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const;
  PathDescription pathDescription(SupportedExportFile format, ProjectKeyType keyType) const;

 private:
  std::string documentsPrefix_;
};

}  // namespace tavrine
