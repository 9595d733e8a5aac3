#pragma once
// What an adapter hands its screen to explain something, with an optional link.

#include <optional>
#include <string>

namespace tavrine {

struct InfoAlert {
  std::string title;
  std::string message;
  std::optional<std::string> externalLink;  // a URL
  bool operator==(const InfoAlert&) const = default;
};

}  // namespace tavrine
