#pragma once
// The event by which an adapter tells its screen to select or deselect one cell.

#include <functional>
#include <optional>

#include "Tavrine/ui_kit/ColumnPosition.h"
#include "Tavrine/ui_kit/SelectionStyle.h"
#include "Tavrine/ui_kit/TextFieldPurpose.h"
#include "Tavrine/shared/coded/UnknownBoolean.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

struct CellSelection {
  platform::ui::IndexPath indexPath;
  bool selected = false;
  SelectionStyle selectionStyle = SelectionStyle::userInitiated;
  bool shouldScrollToSelection = false;
  std::optional<platform::ui::AnyHashable> payload;
  bool operator==(const CellSelection&) const = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::CellSelection> {
  std::size_t operator()(const tavrine::CellSelection& c) const noexcept {
    std::size_t h = std::hash<platform::ui::IndexPath>()(c.indexPath);
    h = h * 31 + c.selected;
    h = h * 31 + static_cast<std::size_t>(c.selectionStyle);
    h = h * 31 + c.shouldScrollToSelection;
    h = h * 31 + (c.payload ? 1 : 0);
    if (c.payload) h = h * 31 + c.payload->hash();
    return h;
  }
};

// The stream classes of these values are compiled once, in UiKitStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::CellSelection, extern)
