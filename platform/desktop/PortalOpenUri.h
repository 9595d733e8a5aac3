#pragma once
// Opens an address through the desktop portal (org.freedesktop.portal.Desktop,
// interface org.freedesktop.portal.OpenURI, on the session bus): the address
// travels over the user's own bus to the desktop, which hands it to the
// browser, and never appears on a command line of ours that other users of
// the machine can read. Blocking for at most a few seconds; safe from any
// thread.

#include <string>

namespace platform::desktop {

// False when there is no session bus or no portal, or the portal refused.
bool openUriThroughPortal(const std::string& uri);

}  // namespace platform::desktop
