#pragma once
// The small window in which a Git integration run is followed: opened for a
// "trackProgress" activity that carries the integration, the project and the
// user as property-list data. A value missing or unreadable opens no window
// (null). GUI thread only.

#include <functional>
#include <memory>
#include <string_view>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/git/records/GitIntegrationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/users/UserViewModel.h"

namespace tavrine {

class GenericProgressViewController;

inline constexpr std::string_view kProgressIntegrationKey = "git_integration";
inline constexpr std::string_view kProgressProjectKey = "current_project";
inline constexpr std::string_view kProgressUserKey = "current_user";

UserActivity trackProgressActivity(const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                                   const UserViewModel& user);

AuxiliaryWindow* openProgressWindow(const UserActivity& activity,
                                    const std::function<std::shared_ptr<GenericProgressViewController>()>& makeScreen);

}  // namespace tavrine
