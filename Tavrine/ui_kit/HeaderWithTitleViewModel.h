#pragma once
// What a list's header row shows.

#include <optional>
#include <string>

namespace tavrine {

struct HeaderWithTitleViewModel {
  std::string titleText;
  std::optional<std::string> infoButtonText;
  bool shouldShowCellSeparator = false;
  std::optional<std::string> sectionButtonText;
  int referencingSection = 0;
  std::optional<std::string> externalLink;
  bool operator==(const HeaderWithTitleViewModel&) const = default;
};

}  // namespace tavrine
