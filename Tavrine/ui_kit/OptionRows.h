#pragma once
// The row models of forms built from options, texts and buttons (option rows
// with a checkmark or radio button, display-only texts, footers, save
// buttons, separators) and the interfaces through which their cells report
// back to the adapter. Qt-free values: adapters hand them to the snapshot.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <memory>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"

namespace tavrine {

class TextHighlighter;

// An option as option lists, menus and choice rows show it: any enumeration of the
// system offers its cases this way. Options of different types with the same three
// texts are equal.
struct IdentifiableOptionWithName {
  std::string id;
  std::string name;
  std::string description;
  bool operator==(const IdentifiableOptionWithName&) const = default;
};

// The reports of checkmark and radio option rows.
class IdentifiableOptionWithNameDelegate {
 public:
  virtual ~IdentifiableOptionWithNameDelegate() = default;
  virtual void didSelectOption(const IdentifiableOptionWithName& option) = 0;
  virtual void didDeselectOption(const IdentifiableOptionWithName& /*option*/) {}
  virtual void didRequestInfo(const IdentifiableOptionWithName& /*option*/) {}
};

// The cancel request of the delete row's cancel variant in wizards.
class WizardInteractionDelegate {
 public:
  virtual ~WizardInteractionDelegate() = default;
  virtual void didRequestToCancelFlow() = 0;
};

struct DisplayOnlyViewModel {
  std::string titleText;
  std::optional<std::string> infoButtonText;
  bool shouldShowCellSeparator = false;
  bool operator==(const DisplayOnlyViewModel&) const = default;
};

class DisplayInfoDelegate {
 public:
  virtual ~DisplayInfoDelegate() = default;
  virtual void didTapInfoButton(const DisplayOnlyViewModel& viewModel) = 0;
};

// Equal when selection, the option's three texts, separator and selectability agree;
// the description takes no part in the hash.
struct SelectableOptionViewModel {
  IdentifiableOptionWithName option;
  bool isSelected = false;
  bool shouldShowCellSeparator = false;
  bool allowsSelection = true;
  bool operator==(const SelectableOptionViewModel&) const = default;
};

struct EntitySaveViewModel {
  std::string saveButtonText;
  bool isSaveEnabled = true;
  TransactionMode purpose = TransactionMode::createOrUpdate;
  bool operator==(const EntitySaveViewModel&) const = default;
};

// Where a footer or a segmented row places its content: an option set.
struct ViewAlignment {
  int rawValue = 0;
  constexpr ViewAlignment(int raw = 0) : rawValue(raw) {}  // NOLINT: an option set is built from its raw value
  static constexpr int leading = 1, centerHorizontally = 2, trailing = 4, top = 8, centerVertically = 16, bottom = 32;
  constexpr bool contains(int member) const { return (rawValue & member) != 0; }
  bool operator==(const ViewAlignment&) const = default;
};

// The stack alignment an option set maps to; the first matching member wins.
enum class StackAlignment { fill, leading, center, trailing, top, bottom };
constexpr StackAlignment stackAlignment(ViewAlignment a) {
  if (a.contains(ViewAlignment::leading)) return StackAlignment::leading;
  if (a.contains(ViewAlignment::trailing)) return StackAlignment::trailing;
  if (a.contains(ViewAlignment::centerHorizontally)) return StackAlignment::center;
  if (a.contains(ViewAlignment::top)) return StackAlignment::top;
  if (a.contains(ViewAlignment::bottom)) return StackAlignment::bottom;
  if (a.contains(ViewAlignment::centerVertically)) return StackAlignment::center;
  return StackAlignment::fill;
}

// A footer's callout. The id and the highlighter take no part in equality or hash.
struct FooterViewModel {
  std::string id;
  std::string callout;
  std::optional<AttributedText> clickableCallout;
  std::shared_ptr<const TextHighlighter> textHighlighter;
  bool shouldShowCopyButton = false;
  std::optional<std::string> externalLink;
  bool shouldIncludeTopAndBottomPadding = true;
  bool ignoreWidthToTakeAllAvailableSpace = false;
  ViewAlignment viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
  bool operator==(const FooterViewModel& o) const {
    return callout == o.callout && shouldShowCopyButton == o.shouldShowCopyButton &&
           clickableCallout == o.clickableCallout &&
           shouldIncludeTopAndBottomPadding == o.shouldIncludeTopAndBottomPadding && externalLink == o.externalLink &&
           ignoreWidthToTakeAllAvailableSpace == o.ignoreWidthToTakeAllAvailableSpace &&
           viewAlignment == o.viewAlignment;
  }
};

class FooterInteractionDelegate {
 public:
  virtual ~FooterInteractionDelegate() = default;
  virtual void didTapOnCallout(const FooterViewModel& viewModel) = 0;
};

enum class SeparatorAlignment : int { top = 0, verticalCenter = 1, bottom = 2, none = 3 };
inline std::optional<SeparatorAlignment> separatorAlignmentFromRaw(int raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<SeparatorAlignment>(raw);
}

}  // namespace tavrine

template <>
struct std::hash<tavrine::HeaderWithTitleViewModel> {
  std::size_t operator()(const tavrine::HeaderWithTitleViewModel& v) const noexcept {
    return tavrine::hashOf(v.titleText, v.infoButtonText, v.shouldShowCellSeparator, v.sectionButtonText,
                           v.referencingSection, v.externalLink);
  }
};
template <>
struct std::hash<tavrine::DisplayOnlyViewModel> {
  std::size_t operator()(const tavrine::DisplayOnlyViewModel& v) const noexcept {
    std::hash<std::string> s;
    return (s(v.titleText) * 31 + (v.infoButtonText ? s(*v.infoButtonText) + 1 : 0)) * 31 + v.shouldShowCellSeparator;
  }
};
template <>
struct std::hash<tavrine::SelectableOptionViewModel> {
  std::size_t operator()(const tavrine::SelectableOptionViewModel& v) const noexcept {
    return tavrine::hashOf(v.option.id, v.option.name, v.isSelected, v.shouldShowCellSeparator, v.allowsSelection);
  }
};
template <>
struct std::hash<tavrine::EntitySaveViewModel> {
  std::size_t operator()(const tavrine::EntitySaveViewModel& v) const noexcept {
    return tavrine::hashOf(v.saveButtonText, v.isSaveEnabled, static_cast<int>(v.purpose));
  }
};
template <>
struct std::hash<tavrine::FooterViewModel> {
  std::size_t operator()(const tavrine::FooterViewModel& v) const noexcept {
    return tavrine::hashOf(v.callout, v.shouldShowCopyButton, v.clickableCallout, v.shouldIncludeTopAndBottomPadding,
                           v.externalLink, v.ignoreWidthToTakeAllAvailableSpace, v.viewAlignment.rawValue);
  }
};
