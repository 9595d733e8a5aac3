/*
 * Holds the form code that depends on no entity type: copying text with its confirmation, and
 * reporting a change nobody observed.
 */
#include "Tavrine/ui_kit/forms/FormSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Pasteboard.h"

namespace tavrine {

std::string copyToPasteboard(const std::string& text) {
  platform::ui::Pasteboard::setString(text);
  return platform::strings::localized("copied_to_clipboard");
}

namespace {
// Stops a debug build, logs in a release build.
void reportFault(const std::string& message) {
#ifndef NDEBUG
  // The message goes out first, because abort does not return.
  std::fprintf(stderr, "fatal error: %s\n", message.c_str());
  std::abort();
#else
  logMessage(message, TAVRINE_HERE);
#endif
}
}  // namespace

void reportUnobservedPayload(std::string_view relay, EntityType type) {
  // The entity type appears as its raw number, and the view is copied because std::string's +
  // takes no string_view.
  reportFault("form of entity type " + std::to_string(static_cast<int>(type)) + " reported on " + std::string(relay) +
              " with no observer: the change is lost");
}

}  // namespace tavrine
