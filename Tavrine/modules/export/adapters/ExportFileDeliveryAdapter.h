#pragma once
// The delivery step of the template wizard: where the exported files go
// (folder, zip archive or Git repository), the path template of each delivery
// kept side by side (switching never copies or clears a path) and an optional
// separate path for the base language. A new template starts from the
// format's default paths. Qt-free; the screen renders it and reports edits
// back. Used on the main thread.

#include <optional>
#include <string>

#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/ui_kit/EntityPayload.h"

namespace tavrine {

class ExportFileDeliveryAdapter {
 public:
  explicit ExportFileDeliveryAdapter(ProjectViewModel project);

  void configure(SupportedExportFile format, const ExportFileDeliveryViewModel& delivery, TransactionMode mode);
  void didSelectDelivery(ExportFileDelivery delivery);
  // Edits of the path field (false) or the base-language path field (true) of the chosen delivery.
  void didChangePath(bool baseLanguage, const std::string& text);
  void didToggleBaseLanguageSwitch(bool on);
  // The chosen delivery's paths, trimmed; the base path only while the switch is on.
  ExportFileDeliveryViewModel makeDelivery() const;
  // Invalid with a blank path, or with the switch on and a blank base path.
  bool isValid() const;
  // Done (goForward) carries the delivery; back carries nothing.
  EntityPayload makePayload(NavigationIntent intent, WizardStep step) const;
  // True once for a new template: the example tooltip at the path field.
  bool takeExampleToolTip();

  ExportFileDelivery selectedDelivery() const { return selected_; }
  std::string path() const;
  std::string basePath() const;
  bool usesDifferentPathForBaseLanguage() const { return differentBasePath_; }
  bool baseDynamicPathApplicable() const { return baseApplicable_; }
  std::string pathTitle() const;
  PathDescription pathDescription() const;

  // The field identifiers of each delivery: the path and the base-language path.
  static int pathIdentifier(ExportFileDelivery delivery);
  static int basePathIdentifier(ExportFileDelivery delivery);

 private:
  struct Paths {
    std::string path;
    std::optional<std::string> base;
  };
  Paths& pathsOf(ExportFileDelivery delivery);
  const Paths& pathsOf(ExportFileDelivery delivery) const;

  const ProjectViewModel project_;
  const DynamicPathHelperImpl helper_{};
  SupportedExportFile originalExportFile_ = SupportedExportFile::unsupported;
  Paths fileSystem_, zipArchive_, gitRepo_;
  ExportFileDelivery selected_ = ExportFileDelivery::fileSystem;
  bool differentBasePath_ = false;
  bool baseApplicable_ = true;
  bool shouldShowToolTipOnDynamicPath_ = false;
};

}  // namespace tavrine
