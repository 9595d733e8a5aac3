#include "Tavrine/modules/keyeditor/screens/KeyCriteriaCells.h"

#include "Tavrine/filters/rows/FilterMethodRows.h"
#include "Tavrine/modules/members/rows/MemberLiteCell.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {

void registerKeyCriteriaCells(platform::ui::CollectionView& view) {
  view.registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  view.registerCell("RadioButtonCCell", [] { return loadCellFromNib<RadioButtonCCell>(); });
  view.registerCell("DropdownCCell", [] { return loadCellFromNib<DropdownCCell>(); });
  view.registerCell("MemberLiteCell", [] { return loadCellFromNib<MemberLiteCell>(); });
}

bool configureKeyCriteriaCell(platform::ui::CollectionViewCell* cell, const KeyCriteriaRow& row,
                              const KeyCriteriaCellDelegates& d) {
  if (auto* header = dynamic_cast<HeaderCCell*>(cell)) {
    if (row.header) header->configure(*row.header, d.headers);
  } else if (auto* radio = dynamic_cast<RadioButtonCCell*>(cell)) {
    if (row.method) configureFilterMethodRow(*radio, *row.method, d.methods);
  } else if (auto* dropdown = dynamic_cast<DropdownCCell*>(cell)) {
    if (row.date) dropdown->configure(*row.date, d.dates);
  } else if (auto* member = dynamic_cast<MemberLiteCell*>(cell)) {
    if (row.member) member->configure(*row.member, d.members);
  } else {
    return false;
  }
  return true;
}

}  // namespace tavrine
