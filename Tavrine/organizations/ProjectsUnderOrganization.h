#pragma once
// An organisation with the projects of it that the signed-in user reaches,
// in the order the project provider delivered them; the home screen builds
// its dashboard from it. Two values are equal only with the same projects in
// the same order.

#include <cstddef>
#include <functional>
#include <vector>

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

struct ProjectsUnderOrganization {
  OrganizationViewModel org;
  std::vector<ProjectViewModel> projects;
  friend bool operator==(const ProjectsUnderOrganization&, const ProjectsUnderOrganization&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ProjectsUnderOrganization> {
  std::size_t operator()(const tavrine::ProjectsUnderOrganization& value) const;
};
