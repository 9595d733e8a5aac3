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
  // Of the translated files.
  std::string defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const;
  // Of the base-language file, where the template asks for a path of its own.
  std::string defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) const;
  PathDescription pathDescription(SupportedExportFile format, ProjectKeyType keyType) const;
};

}  // namespace tavrine
