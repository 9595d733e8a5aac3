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

// The delegate of header rows: the info button passes the header's view model.
class HeaderInfoDelegate {
 public:
  virtual ~HeaderInfoDelegate() = default;
  virtual void didTapOnHeaderInfo(const HeaderWithTitleViewModel& viewModel) = 0;
  virtual void didTapOnSectionButton(int referencingSection) = 0;
};

}  // namespace tavrine
