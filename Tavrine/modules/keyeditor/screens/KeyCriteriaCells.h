#pragma once
// The cells both key criteria panels (key attributes; created or modified)
// draw: section headers with Clear, method radios, the date dropdown and
// member cards. GUI thread only.

#include <memory>
#include <type_traits>
#include <variant>

#include "Tavrine/filters/FilterScopeSelection.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace platform::ui {
class CollectionView;
class CollectionViewCell;
}  // namespace platform::ui

namespace tavrine {

class FilteringScopeSelectionDelegate;

void registerKeyCriteriaCells(platform::ui::CollectionView& view);

// Whom each kind of cell reports to.
struct KeyCriteriaCellDelegates {
  std::weak_ptr<HeaderInfoDelegate> headers;
  std::weak_ptr<FilteringScopeSelectionDelegate> methods;
  std::weak_ptr<DropdownMenuDelegate> dates;
  std::weak_ptr<EntityInteractionDelegate> members;
};

// The row as those cells read it: at most one part is set.
struct KeyCriteriaRow {
  const HeaderWithTitleViewModel* header = nullptr;
  const FilterScopeSelectionViewModel* method = nullptr;
  const DropdownViewModel* date = nullptr;
  const StatefulMemberLite* member = nullptr;
};
template <class... Kinds>
KeyCriteriaRow keyCriteriaRow(const std::variant<Kinds...>& row) {
  KeyCriteriaRow r;
  if constexpr ((std::is_same_v<Kinds, HeaderWithTitleViewModel> || ...)) r.header = std::get_if<HeaderWithTitleViewModel>(&row);
  if constexpr ((std::is_same_v<Kinds, FilterScopeSelectionViewModel> || ...))
    r.method = std::get_if<FilterScopeSelectionViewModel>(&row);
  if constexpr ((std::is_same_v<Kinds, DropdownViewModel> || ...)) r.date = std::get_if<DropdownViewModel>(&row);
  if constexpr ((std::is_same_v<Kinds, StatefulMemberLite> || ...)) r.member = std::get_if<StatefulMemberLite>(&row);
  return r;
}

// Configures `cell` when it is one of those kinds (a row of another kind
// leaves it as it is); false when the cell is of another kind.
bool configureKeyCriteriaCell(platform::ui::CollectionViewCell* cell, const KeyCriteriaRow& row,
                              const KeyCriteriaCellDelegates& delegates);

}  // namespace tavrine
