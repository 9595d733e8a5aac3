#pragma once
// The feed's window of held changes on the main window the user works in,
// and its word as a banner there when no window lists it.

#include <memory>

#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"

namespace tavrine {

std::unique_ptr<HeldChangesView> makeHeldChangesWindowView(std::shared_ptr<HeldChangesAdapter> adapter);

}  // namespace tavrine
