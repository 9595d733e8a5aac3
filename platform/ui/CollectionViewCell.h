// A reusable cell of a collection or table view. The view keeps cells only for the
// visible items; a cell that scrolls out goes to its reuse identifier's pool and is
// handed out again after prepareForReuse().
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class CollectionViewCell : public QWidget {
  Q_OBJECT
 public:
  explicit CollectionViewCell(QWidget* parent = nullptr);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Called before the cell is handed out again; reset what configuration set.
  virtual void prepareForReuse() {}
  // While in prepareForReuse: the cell comes back to the row it last showed, mostly for a new
  // version of the same item. An editor's text that the configuration writes again may stay, so
  // that a screen reader is told of no text removed and put back where nothing changed.
  bool backInItsPlace() const { return backInItsPlace_; }
  // Return or Space on the row where the list has no choice to make of it (a create
  // card): does what a click on it does. False when the row acts on nothing.
  virtual bool pressByKeyboard() { return false; }
  // Rows of a plain list get alternating backgrounds when the view asks for it.
  void setAlternate(bool alternate);
  // A row that shows a tick of its own (a picker's row outside a list that ticks on
  // click): a screen reader hears it as checkable, checked while ticked. None: no tick.
  void setTick(std::optional<bool> ticked);
  std::optional<bool> tick() const { return tick_; }
  // When false, the cell draws no selection background of its own.
  bool drawsSelection = true;
  // A row with nothing to choose or read on its own (a separator, a hint below the rows):
  // the arrows pass over it, so it is never framed nor told as the focus.
  bool passedByArrows = false;
  // For hit testing from tests and accessibility.
  int reuseCount() const { return reuseCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class CollectionView;
  std::string reuseIdentifier_;
  bool selected_ = false, highlighted_ = false, alternate_ = false;
  int reuseCount_ = 0;
  bool backInItsPlace_ = false;
  std::optional<bool> tick_;
  IndexPath lastPath_{-1, -1};  // where it was last shown
  AnyHashable lastItem_;        // and which item it showed there
  QString toldName_;            // its accessible name when last placed, while assistive programs listen
};

}  // namespace platform::ui
