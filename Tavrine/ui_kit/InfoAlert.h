#pragma once
// What an adapter hands its screen to explain something, with an optional link.

#include <optional>
#include <string>
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct InfoAlert {
  std::string title;
  std::string message;
  std::optional<std::string> externalLink;  // a URL
  bool operator==(const InfoAlert&) const = default;
};

}  // namespace tavrine

// The stream classes of these values are compiled once, in UiKitStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::InfoAlert, extern)
