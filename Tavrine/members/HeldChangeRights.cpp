#include "Tavrine/members/HeldChangeRights.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/docdb/ResourcePath.h"

namespace tavrine {

namespace {

// The organisation a project of the member's belongs to, as their memberships say ("" when they do not).
std::vector<std::string> organisationsOf(const PermissionResolverImpl& resolver, const std::string& projectId) {
  std::vector<std::string> orgs;
  for (const auto& m : resolver.allMembershipInfo())
    if (m.projectId == projectId) return {m.orgId};
  for (const auto& m : resolver.allMembershipInfo())
    if (m.projectId.empty()) orgs.push_back(m.orgId);
  return orgs;
}

}  // namespace

bool mayKeepHeldChange(const PermissionResolverImpl& resolver, const std::string& document, const std::string& valueId) {
  const auto segments = platform::docdb::ResourcePath::parse(document).segments();
  // Until the memberships are read, nothing is said against a text.
  if (!resolver.membershipInfoLoaded() || segments.size() < 2 || segments[0] != "projects") return true;
  std::optional<KnownLanguage> language;
  if (!valueId.empty()) {
    std::string localeId = valueId.substr(0, valueId.find("|~|"));
    std::replace(localeId.begin(), localeId.end(), '-', '_');
    language = LanguageProviderImpl::shared().knownLanguage(localeId);
    if (!language) return true;  // a language the program does not know: the backend decides
  }
  ProjectViewModel project = ProjectViewModel::makeEmpty();
  project.id = segments[1];
  for (const auto& org : organisationsOf(resolver, project.id)) {
    project.organizationId = org;
    if (language ? resolver.canWriteInProject(EntityType::translationValue, *language, project)
                 : resolver.canWriteInProject(EntityType::translationKey, KnownLanguage::makeUnknown(), project))
      return true;
  }
  return false;
}

}  // namespace tavrine
