#pragma once
// Putting the keyboard focus into a form's row by what the row holds: a row
// just added (a custom attribute) gets the focus in its first field, as a
// user who asked for it would type there next. GUI thread.

#include <QLineEdit>
#include <QTextEdit>
#include <functional>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

namespace tavrine {

// Scrolls the first row of `section` whose item `matches` into view and focuses
// its first enabled text field; false when no row matches or it has no field.
inline bool focusFirstFieldOfRow(platform::ui::CollectionView& list, int section,
                                 const std::function<bool(const platform::ui::AnyHashable&)>& matches) {
  for (int item = 0; item < list.numberOfItems(section); ++item) {
    const platform::ui::IndexPath path{section, item};
    const auto identifier = list.itemIdentifier(path);
    if (!identifier || !matches(*identifier)) continue;
    list.scrollToItem(path);
    QWidget* cell = list.cellForItem(path);
    if (!cell) return false;
    for (auto* field : cell->findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QTextEdit*>(field)) continue;
      if (!field->isEnabled() || !field->isVisibleTo(cell) || !(field->focusPolicy() & Qt::TabFocus)) continue;
      field->setFocus(Qt::TabFocusReason);
      return true;
    }
    return false;
  }
  return false;
}

}  // namespace tavrine
