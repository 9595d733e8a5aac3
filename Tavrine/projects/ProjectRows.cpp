#include "Tavrine/projects/ProjectRows.h"

#include "platform/strings/Strings.h"

namespace tavrine {

CreateProjectViewModel CreateProjectViewModel::forPermission(bool mayCreateProjects) {
  if (mayCreateProjects) return {platform::strings::localized("create_project_to_get_started"), "icon_take_off", true, true};
  return {platform::strings::localized("cannot_create_a_project"), "icon_not_permitted", false, false};
}

}  // namespace tavrine
