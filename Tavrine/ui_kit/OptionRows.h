#pragma once
// The row models of forms built from options, texts and buttons (option rows
// with a checkmark or radio button, display-only texts, footers, save
// buttons, separators) and the interfaces through which their cells report
// back to the adapter. Qt-free values: adapters hand them to the snapshot.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/shared/coded/TransactionMode.h"

namespace tavrine {

// A selectable option as option lists and menus show it.
struct IdentifiableOptionWithName {
  std::string id;
  std::string name;
  bool operator==(const IdentifiableOptionWithName&) const = default;
};

class IdentifiableOptionWithNameDelegate {
 public:
  virtual ~IdentifiableOptionWithNameDelegate() = default;
  virtual void didSelectOption(const IdentifiableOptionWithName& option) = 0;
  virtual void didDeselectOption(const IdentifiableOptionWithName& option) = 0;
  virtual void didRequestOptionDetails(const IdentifiableOptionWithName& option) = 0;
};

class EntityTransactionDelegate {
 public:
  virtual ~EntityTransactionDelegate() = default;
  // The save button, with the row's purpose.
  virtual void didRequestTransaction(TransactionMode purpose) = 0;
  virtual void didRequestDeletion() = 0;
};

class FooterInteractionDelegate {
 public:
  virtual ~FooterInteractionDelegate() = default;
  virtual void didInteractWithFooter(const std::string& footerId) = 0;
};

struct DisplayOnlyViewModel {
  std::string titleText;
  std::optional<std::string> infoButtonText;
  bool shouldShowCellSeparator = false;
  bool operator==(const DisplayOnlyViewModel&) const = default;
};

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

struct FooterViewModel {
  std::string id;
  std::string callout;
  std::optional<std::string> clickableCallout;
  std::optional<std::string> textHighlighter;
  bool shouldShowCopyButton = false;
  std::optional<std::string> externalLink;
  bool shouldIncludeTopAndBottomPadding = true;
  bool ignoreWidthToTakeAllAvailableSpace = false;
  int viewAlignment = 0;  // option-set raw value
  bool operator==(const FooterViewModel&) const = default;
};

enum class SeparatorAlignment { top, verticalCenter, bottom, none };

}  // namespace tavrine

template <>
struct std::hash<tavrine::HeaderWithTitleViewModel> {
  std::size_t operator()(const tavrine::HeaderWithTitleViewModel& v) const noexcept {
    std::hash<std::string> s;
    std::size_t h = s(v.titleText);
    h = h * 31 + (v.infoButtonText ? s(*v.infoButtonText) + 1 : 0);
    h = h * 31 + v.shouldShowCellSeparator;
    h = h * 31 + (v.sectionButtonText ? s(*v.sectionButtonText) + 1 : 0);
    return h * 31 + static_cast<std::size_t>(v.referencingSection);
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
    std::hash<std::string> s;
    std::size_t h = s(v.option.id) * 31 + s(v.option.name);
    return ((h * 31 + v.isSelected) * 31 + v.shouldShowCellSeparator) * 31 + v.allowsSelection;
  }
};
template <>
struct std::hash<tavrine::EntitySaveViewModel> {
  std::size_t operator()(const tavrine::EntitySaveViewModel& v) const noexcept {
    return (std::hash<std::string>()(v.saveButtonText) * 31 + v.isSaveEnabled) * 31 + static_cast<std::size_t>(v.purpose);
  }
};
template <>
struct std::hash<tavrine::FooterViewModel> {
  std::size_t operator()(const tavrine::FooterViewModel& v) const noexcept {
    std::hash<std::string> s;
    std::size_t h = s(v.id) * 31 + s(v.callout);
    h = h * 31 + v.shouldIncludeTopAndBottomPadding;
    return h * 31 + static_cast<std::size_t>(v.viewAlignment);
  }
};
