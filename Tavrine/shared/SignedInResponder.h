#pragma once
// The launch phase record and the responder that carries it. No flow emits on
// it yet; the factory hands one instance to the authenticator, the main
// adapter and the sign-up adapter and a second one to the home adapter, each
// with its own subject that starts at the launching phase. The session
// travels as ids, never as the user's whole record. No Qt.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/LaunchScreenState.h"
#include "platform/rx/BehaviorSubject.h"

namespace tavrine {

struct LaunchScreenSession {
  std::string userId;
  std::string firebaseUserId;
  friend bool operator==(const LaunchScreenSession&, const LaunchScreenSession&) = default;
};

struct LaunchScreenPhase {
  LaunchScreenState state = LaunchScreenState::launching;
  std::vector<std::string> orgAccess;           // organisation ids
  std::vector<std::string> pendingInvitations;  // membership ids
  std::optional<LaunchScreenSession> userSession;
  bool shouldCreateStripeId = false;
  bool needToAcceptToS = false;
  friend bool operator==(const LaunchScreenPhase&, const LaunchScreenPhase&) = default;
};

class SignedInResponder {
 public:
  virtual ~SignedInResponder() = default;
  virtual const platform::rx::BehaviorSubject<LaunchScreenPhase>& launchPhaseSubject() const = 0;
};

class SignedInResponderImpl final : public SignedInResponder {
 public:
  const platform::rx::BehaviorSubject<LaunchScreenPhase>& launchPhaseSubject() const override { return subject_; }

 private:
  platform::rx::BehaviorSubject<LaunchScreenPhase> subject_{LaunchScreenPhase{}};
};

}  // namespace tavrine
