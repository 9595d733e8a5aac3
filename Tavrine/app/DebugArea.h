#pragma once
// The debug area for developers: what the program has stored about the
// signed-in user, the selected organisation and its projects and the current
// authentication, each entry with a copy button, and "Refresh Id Token",
// which builds the session anew from the identity client's current user.
// The entries are built once, when the screen loads. GUI thread only, apart
// from the synchronous reads of the stored values.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/preferences/AuthenticatedUserDetails.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/users/UserViewModel.h"

class QVBoxLayout;

namespace tavrine {

struct DebugAreaViewModel {
  std::string title;
  std::string body;
  friend bool operator==(const DebugAreaViewModel&, const DebugAreaViewModel&) = default;
};

// What the entries are built from, as stored.
struct DebugAreaFacts {
  std::optional<UserViewModel> signedInUser;
  std::optional<OrganizationViewModel> selectedOrganization;
  std::vector<ProjectViewModel> projects;  // of the selected organisation, in stored order
  std::vector<MembershipViewModel> memberships;
  std::optional<AuthenticatedUserDetails> authentication;
  std::optional<std::string> requestProof;  // none: it cannot be made
};

std::vector<DebugAreaViewModel> debugAreaItems(const DebugAreaFacts& facts);

// The stored values, read when the screen loads (the factory wires the user settings in).
struct DebugAreaSources {
  std::function<DebugAreaFacts()> readFacts;
  // Builds the session anew from the identity client's current user.
  std::function<void()> refreshIdToken;
};

class DebugViewController : public BaseViewController {
  Q_OBJECT
 public:
  DebugViewController(platform::rx::SchedulerPtr genericScheduler, DebugAreaSources sources);
  ~DebugViewController() override;

  const DebugAreaSources sources;
  const std::vector<DebugAreaViewModel>& debugItems() const { return debugItems_; }
  // Puts the entry's title, a line break and its body on the clipboard.
  void copyToClipboard(const DebugAreaViewModel& item);

 protected:
  void loadView() override;
  void setupViews() override;
  // Its navigation bar shows, with the Close button.
  void configureBars() override;

 private:
  std::vector<DebugAreaViewModel> debugItems_;
  QPointer<QVBoxLayout> rows_;
};

}  // namespace tavrine
