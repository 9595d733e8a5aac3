#pragma once
// The few non-generic pieces of the form base, compiled once.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/EntityType.h"

namespace tavrine {

// Puts the text on the pasteboard; the confirmation to show ("copied_to_clipboard").
std::string copyToPasteboard(const std::string& text);
// A save or delete reported to no observer: stops a debug build, logs in a release build.
void reportUnobservedPayload(std::string_view relay, EntityType type);

}  // namespace tavrine
