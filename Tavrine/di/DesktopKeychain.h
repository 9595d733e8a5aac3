#pragma once
// The program's keychain on the desktop: the session's Secret Service, and when it
// does not keep the sign-in (no Secret Service on the session, the user declined to
// make a keyring, or a locked one), a notice that the sign-in will not be remembered,
// shown once.

#include <memory>

#include "platform/prefs/KeychainImpl.h"

namespace tavrine {

std::shared_ptr<platform::prefs::Keychain> makeDesktopKeychain(
    platform::prefs::KeychainImpl::Service service = platform::prefs::KeychainImpl::secretService());

}  // namespace tavrine
