/*
 * Hands a save or delete row its model and its weakly held delegate, choosing by the cell's
 * dynamic type.
 */
#include "Tavrine/ui_kit/forms/FieldsFormAdapter.h"

#include "Tavrine/ui_kit/rows/FormRows.h"

namespace tavrine {

bool configureTransactionCell(platform::ui::CollectionViewCell& cell, const platform::ui::AnyHashable& item,
                              std::weak_ptr<EntityTransactionDelegate> delegate) {
  if (auto* save = dynamic_cast<EntitySaveCCell*>(&cell)) {
    // True tells that the cell is of this kind: with an item of another type it is returned
    // without configure being called.
    if (const auto* m = item.as<EntitySaveViewModel>()) save->configure(*m, std::move(delegate));
    return true;
  }
  if (auto* del = dynamic_cast<EntityDeleteCCell*>(&cell)) {
    if (const auto* m = item.as<EntityDeleteViewModel>()) del->configure(*m, std::move(delegate));
    return true;
  }
  return false;
}

}  // namespace tavrine
