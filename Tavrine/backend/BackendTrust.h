#pragma once
// A team server's backend carries a certificate of the team's own authority,
// which the settings name with the server: the program's requests to it are
// checked against that authority, all others against the system's.

#include <string>

namespace tavrine {

// The authority (PEM) a request to `url` is checked against: the team's for
// the settings' "backendHost", "" (the system's) for any other address, and
// for an authority that cannot be read, which the server then fails.
std::string backendAuthorityFor(const std::string& url);

}  // namespace tavrine
