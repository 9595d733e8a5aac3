#pragma once
// What the shell's side menu asks of the authenticator without waiting for it.

#include <exception>
#include <memory>
#include <optional>

#include "Tavrine/modules/auth/provider/Authenticator.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

// The sign-out runs to its end in the background, its answer dropped: whoever follows
// the session (the onboarding, which then shows the welcome screen) hears it.
template <class Types>
void signOutInBackground(Authenticator<Types>& authenticator) {
  // The subscription keeps itself until the sign-out ends.
  auto keep = std::make_shared<platform::rx::DisposeBag>();
  authenticator.signOut().subscribe([keep](bool) {}, [keep](std::exception_ptr) {}).disposed(*keep);
}

// The latest session as the replay holds it now; none before the first or when signed out.
template <class Types>
std::optional<typename Types::UserSession> latestSession(const Authenticator<Types>& authenticator) {
  std::optional<typename Types::UserSession> session;
  authenticator.currentUserSession().asObservable().take(1).subscribe(
      [&session](const std::optional<typename Types::UserSession>& s) { session = s; });
  return session;
}

}  // namespace tavrine
