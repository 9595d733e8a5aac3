#pragma once
// The main adapter's choice of the selected organisation among those a user
// can reach, and its re-publication of the stored key-list sort preference,
// over the user settings' operations (the `Store`):
//   saveAllOrganizations(list), selectedOrganization() -> optional org,
//   emitSelectedOrganization(org), saveSelectedOrganization(org),
//   emitNoOrganization();
//   storedSortAndOrder() -> optional value, emitSortAndOrder(value),
//   saveSortAndOrder(value).
// Organisations have text fields `id` and `name`. No Qt.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

// Localized, case-insensitive order of two names.
bool localizedCaseInsensitiveLess(std::string_view a, std::string_view b);

// Returns whether an organisation has now been elected: an earlier election
// stands; the stored selection is kept (re-emitted with its fresh copy) when
// it is still reachable; otherwise the first by name is stored. Without any
// organisation and no stored selection, the empty one is published: the
// screens that wait for a selection (the invitations of a newly signed-up
// invitee among them) go on without one.
template <class Org, class Store>
bool electDefaultOrganization(const std::vector<Org>& organizations, bool didSelectAnOrganization, Store& store) {
  std::string names;
  for (const auto& o : organizations) names += (names.empty() ? "" : ", ") + o.name;
  std::printf("we need to select a default organization among all the possible organizations: [%s]\n", names.c_str());
  if (didSelectAnOrganization) {
    std::printf("since already a default organization has been elected previously, we didn't select a default "
                "organization again.\n");
    return true;
  }
  std::printf("saving all the organizations to user settings\n");
  store.saveAllOrganizations(organizations);
  if (organizations.empty()) {
    if (!store.selectedOrganization()) store.emitNoOrganization();
    return false;
  }
  auto stored = store.selectedOrganization();
  const std::string storedId = stored ? stored->id : std::string();
  auto found = std::find_if(organizations.begin(), organizations.end(), [&](const Org& o) { return o.id == storedId; });
  if (found != organizations.end()) {
    store.emitSelectedOrganization(*found);
  } else {
    auto sorted = organizations;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Org& a, const Org& b) { return localizedCaseInsensitiveLess(a.name, b.name); });
    store.saveSelectedOrganization(sorted.front());
  }
  return true;
}

template <class Store, class SortAndOrder>
void publishStoredPreferences(Store& store, const SortAndOrder& defaultValue) {
  if (auto stored = store.storedSortAndOrder()) {
    store.emitSortAndOrder(*stored);
  } else {
    store.saveSortAndOrder(defaultValue);
  }
}

}  // namespace tavrine
