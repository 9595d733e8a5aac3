/*
 * Registers a nib-loading factory for each of the four cell kinds that bindKeyCriteriaCell can
 * fill, so a panel has to call it before its cells are drawn.
 */
#include "Tavrine/modules/keyeditor/screens/KeyCriteriaCells.h"

#include "platform/ui/CollectionView.h"

namespace tavrine {

void registerKeyCriteriaCells(platform::ui::CollectionView& view) {
  view.registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  view.registerCell("RadioButtonCCell", [] { return loadCellFromNib<RadioButtonCCell>(); });
  view.registerCell("DropdownCCell", [] { return loadCellFromNib<DropdownCCell>(); });
  view.registerCell("MemberLiteCell", [] { return loadCellFromNib<MemberLiteCell>(); });
}

}  // namespace tavrine
