#pragma once
// The export window: a request for a new window with an "exportFiles"
// activity whose "exportTemplateToUse" holds a template's JSON bytes opens
// a fixed-width window without a toolbar with the run screen as its root.
// Without a readable template the window is built and closed again at once.
// GUI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"

namespace tavrine {

class ExportCompleteViewController;

inline constexpr std::string_view kExportTemplateToUseKey = "exportTemplateToUse";

// The activity that runs a template in its own window.
UserActivity exportFilesActivity(const ExportTemplateViewModel& exportTemplate);
// The activity's template; none without the key, with a value that is not bytes, or bytes that do not decode.
std::optional<ExportTemplateViewModel> exportTemplateFromActivity(const UserActivity& activity);

AuxiliaryWindow* openExportFilesWindow(const UserActivity& activity,
                                       const std::function<std::shared_ptr<ExportCompleteViewController>()>& makeScreen);

}  // namespace tavrine
