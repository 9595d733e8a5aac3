#pragma once
// The cells both key criteria panels (key attributes; created or modified)
// draw: section headers with Clear, method radios, the date dropdown and
// member cards. GUI thread only.

#include <memory>
#include <variant>

#include "Tavrine/filters/FilterScopeSelection.h"
#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/CollectionViewCell.h"

namespace platform::ui {
class CollectionView;
}  // namespace platform::ui

namespace tavrine {

void registerKeyCriteriaCells(platform::ui::CollectionView& view);

// Whom each kind of cell reports to.
struct KeyCriteriaCellDelegates {
  std::weak_ptr<HeaderInfoDelegate> headers;
  std::weak_ptr<FilteringScopeSelectionDelegate> methods;
  std::weak_ptr<DropdownMenuDelegate> dates;
  std::weak_ptr<EntityInteractionDelegate> members;
};

// Configures `cell` from the panels' shared bindings and then the panel's own
// `more` (CellKinds.h); a row of another kind than its cell leaves the cell as it is.
template <class... More>
void bindKeyCriteriaCell(platform::ui::CollectionViewCell& cell, const platform::ui::AnyHashable& row,
                         const KeyCriteriaCellDelegates& d, const More&... more) {
  configureBoundCell(
      cell, row,
      cellBinding<HeaderCCell, HeaderWithTitleViewModel>([&](HeaderCCell& c, const auto& m) { c.configure(m, d.headers); }),
      cellBinding<RadioButtonCCell, FilterScopeSelectionViewModel>(
          [&](RadioButtonCCell& c, const auto& m) { configureFilterMethodRow(c, m, d.methods); }),
      cellBinding<DropdownCCell, DropdownViewModel>([&](DropdownCCell& c, const auto& m) { c.configure(m, d.dates); }),
      cellBinding<MemberLiteCell, StatefulMemberLite>([&](MemberLiteCell& c, const auto& m) { c.configure(m, d.members); }),
      more...);
}

// A panel's row as the item its cell is bound with.
template <class... Kinds>
platform::ui::AnyHashable keyCriteriaItem(const std::variant<Kinds...>& row) {
  return std::visit([](const auto& m) { return platform::ui::AnyHashable(m); }, row);
}

}  // namespace tavrine
