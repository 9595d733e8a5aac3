#pragma once
// A read of an organisation's projects that the user settings answer first.

#include <memory>
#include <string>

#include "Tavrine/members/providers/ProjectProvider.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// The organisation's projects the user may see, as `settings` keeps them
// (allProjectsUnder, saveAllProjectsUnder), else as `provider` observes them, each
// delivery kept in the settings for the next read; nothing without a provider.
template <class Settings>
platform::rx::Observable<ProjectProvider::Projects> projectsOfOrganizationThroughSettings(
    const std::shared_ptr<ProjectProvider>& provider, const std::shared_ptr<Settings>& settings,
    const std::string& userId, const std::string& orgId) {
  using Projects = ProjectProvider::Projects;
  if (auto stored = settings->allProjectsUnder(orgId)) return platform::rx::Observable<Projects>::just(*stored);
  if (!provider) return platform::rx::Observable<Projects>::never();
  return provider->observeProjects(userId, orgId).doOnNext(
      [settings, orgId](const Projects& projects) { settings->saveAllProjectsUnder(orgId, projects); });
}

}  // namespace tavrine
