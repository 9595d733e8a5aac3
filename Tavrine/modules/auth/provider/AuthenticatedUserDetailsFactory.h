#pragma once
// The snapshot of the signed-in identity account kept in the user settings.

#include <optional>
#include <string>

#include "Tavrine/preferences/AuthenticatedUserDetails.h"

namespace platform::identity {
class User;
}

namespace tavrine {

AuthenticatedUserDetails makeAuthenticatedUserDetails(const std::optional<std::string>& idToken,
                                                      const platform::identity::User& user);

}  // namespace tavrine
