/*
 * Two free functions with no shared state: one turns a row height and the section's place in the
 * form into a layout, the other gives a list one factory per form cell.
 */
#include "Tavrine/modules/organizations/screens/OrganizationScreenParts.h"

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SwitchRows.h"

namespace tavrine {

platform::ui::SectionLayout centredFormRow(int points, bool estimated, int maxWidth, bool firstSection,
                                           bool lastSection) {
  // Height and the closing 150 are scaled, the 15-point insets are not. A one-section form passes
  // both flags and gets both vertical insets.
  auto layout = platform::ui::SectionLayout::list(scaledPoints(points), estimated);
  layout.maxItemWidth = maxWidth;
  // The last section keeps room below it, as the list's bottom inset would.
  layout.contentInsets = {firstSection ? 15 : 0, 15, lastSection ? scaledPoints(150) : 0, 15};
  return layout;
}

// The compiler can't check these keys against the classes, so renaming a cell means changing both.
void registerOrganizationFormCells(platform::ui::CollectionView& list) {
  list.registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  list.registerCell("EntityNameCCell", [] { return loadCellFromNib<EntityNameCCell>(); });
  list.registerCell("EntitySaveCCell", [] { return loadCellFromNib<EntitySaveCCell>(); });
  list.registerCell("FooterCCell", [] { return loadCellFromNib<FooterCCell>(); });
  list.registerCell("FreeFormCCell", [] { return loadCellFromNib<FreeFormCCell>(); });
  list.registerCell("SwitchCell", [] { return loadCellFromNib<SwitchCell>(); });
}

}  // namespace tavrine
