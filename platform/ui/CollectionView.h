// A virtualised collection of cells over diffable snapshots. Only the cells of visible
// items exist; a cell that leaves the screen is kept in a pool per reuse identifier and
// handed out again by dequeueReusableCell. A cell provider configures each cell from
// its item; a section layout places the items (see SectionLayout). The selection is kept
// by item identity, so it survives new snapshots. GUI thread only, except that the
// bound DiffableDataSource may be applied from any thread.
#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/AnyHashable.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SectionLayout.h"

namespace platform::ui {

class CollectionViewCell;
class DiffableDataSource;

class CollectionView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class ScrollPosition { nearest, top, centeredVertically, bottom };
  using CellFactory = std::function<CollectionViewCell*()>;
  using CellProvider = std::function<CollectionViewCell*(CollectionView&, IndexPath, const AnyHashable& item)>;
  using LayoutProvider = std::function<SectionLayout(int section, const AnyHashable& sectionId)>;
  // Makes the header (or footer) widget of a section; the view owns it.
  using SupplementaryProvider = std::function<QWidget*(CollectionView&, int section, bool header)>;

  explicit CollectionView(QWidget* parent = nullptr);
  ~CollectionView() override;

  void registerCell(const std::string& reuseIdentifier, CellFactory factory);
  // A pooled cell of that identifier after prepareForReuse, or a new one. Throws
  // std::invalid_argument for an identifier that was never registered.
  CollectionViewCell* dequeueReusableCell(const std::string& reuseIdentifier, IndexPath path);
  // Makes and polishes cells ahead into the pool until it holds `count` of that identifier
  // (e.g. while the items are still loading), so that the first screen only configures them.
  void prepareCells(const std::string& reuseIdentifier, int count);
  void setCellProvider(CellProvider provider) { cellProvider_ = std::move(provider); }
  void setSectionLayout(SectionLayout layout);
  void setLayoutProvider(LayoutProvider provider);
  void setSupplementaryProvider(SupplementaryProvider provider);

  // Binds a data source: its snapshots are applied here from now on.
  void setDataSource(std::shared_ptr<DiffableDataSource> dataSource);
  std::shared_ptr<DiffableDataSource> dataSource() const { return dataSource_; }
  // Applies at once (GUI thread); the data source path queues to here.
  void applySnapshot(std::shared_ptr<const DiffableSnapshot> snapshot);
  const DiffableSnapshot& snapshot() const { return *snapshot_; }
  // Drops every cell and builds the visible ones again.
  void reloadData();
  // Measures the visible cells of estimated lists again and lays everything out anew,
  // keeping the cells themselves (and the focus and caret inside them) and the scroll offset.
  void invalidateLayout();

  int numberOfSections() const { return snapshot_->numberOfSections(); }
  int numberOfItems(int section) const;
  std::optional<AnyHashable> itemIdentifier(IndexPath path) const { return snapshot_->itemAt(path); }
  CollectionViewCell* cellForItem(IndexPath path) const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  // Cells that exist, shown or pooled: bounded by what fits on screen, not by the items.
  int realizedCellCount() const;
  // The item's frame in content coordinates, and the item under a viewport point.
  QRect rectForItem(IndexPath path) const;
  std::optional<IndexPath> indexPathAt(QPoint viewportPoint) const;
  int contentHeight() const { return contentHeight_; }
  void scrollToItem(IndexPath path, ScrollPosition position = ScrollPosition::nearest);

  bool allowsSelection = true;
  bool allowsMultipleSelection = false;
  // A plain click toggles an item, as a list of check marks does (multiple selection only).
  bool togglesOnClick = false;
  bool alternatingRowColors = false;
  // Where choosing a row acts (opens a screen, applies a choice): the arrows only move
  // the framed current row (in a grid of tiles as the tiles stand); Return or Space chooses it.
  bool arrowsOnlyMove = false;
  // With no current row yet the keyboard starts at the last row, not the first (a
  // conversation, read from its latest message up); on the last row it moves on to
  // rows added after it while the list does not have the keyboard.
  bool startsAtLastRow = false;
  // Forms: Tab walks into rows not yet made (below or above the shown ones), scrolling
  // each into view, instead of leaving the list at the last shown row; Tab into the list
  // from outside lands on its first control, Backtab on its last, wherever it is scrolled.
  bool tabReachesEveryItem = false;
  // A form's first control takes the focus straight away, without the list taking it first
  // (which Qt tells after the control, as the last focus): false where the form has none.
  bool focusFirstControl();
  // A row about to come that the user asked for (a field just added) takes the focus in
  // its first field as it comes, while the focus is in the list: told once, on the field,
  // not first on the control that asked for it as that control is rebuilt.
  void focusFieldOfComingItem(std::function<bool(const AnyHashable&)> matches);
  void selectItem(IndexPath path, bool scroll = false, ScrollPosition position = ScrollPosition::nearest);
  void deselectItem(IndexPath path);
  void deselectAll();
  std::vector<IndexPath> indexPathsForSelectedItems() const;
  bool isSelected(IndexPath path) const;
  // The keyboard's current row (the framed one where arrows only move, else the last
  // chosen), and its cell while it is shown. A screen reader hears it as the focus
  // while the list has the keyboard's focus.
  std::optional<IndexPath> currentIndexPath() const;
  CollectionViewCell* currentCell() const;

  // Delegate hooks; unset ones allow everything and report nothing.
  std::function<bool(IndexPath)> shouldSelectItem, shouldDeselectItem;
  std::function<void(IndexPath)> didSelectItem, didDeselectItem, didActivateItem;  // activate: double click, Return
  std::function<void(CollectionViewCell*, IndexPath)> willDisplayCell;
  // Delete or Backspace: the selection, or the current row where the list selects nothing.
  std::function<void(const std::vector<IndexPath>&)> deleteRequested;
  // A right click on a row, or the menu key on the current row (globalPos: over its middle).
  std::function<void(IndexPath, QPoint globalPos)> contextMenuRequested;
  // Rows the arrow keys pass over (spacers, separators, headers) where arrows only move.
  std::function<bool(IndexPath)> keyboardSkips;

 Q_SIGNALS:
  // The rows were built anew (a snapshot applied, or a reload), the focus restored in them.
  void rowsRebuilt();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct SectionGeometry {
    SectionLayout layout;
    int top = 0, itemsTop = 0, itemsBottom = 0, bottom = 0;
    int count = 0, perRow = 1, itemWidth = 0, itemsLeft = 0;  // itemsLeft: offset of centred items
    std::vector<int> rowTops;  // estimated lists only: top of each item, plus the end
  };

  void relayout();
  void updateVisibleCells();
  bool placeVisibleCells();
  void recycle(CollectionViewCell* cell);
  void settleParkedCell();
  void placeSupplementaries();
  void placeCurrentFrame();
  // Tells assistive programs that the current row is the focus, once per row and cell.
  void announceCurrent();
  // A cell just configured whose accessible name differs from the one it had: told so.
  static void tellNameIfChanged(CollectionViewCell* cell);
  SectionLayout layoutFor(int section) const;
  std::pair<int, int> visibleItems(const SectionGeometry& g, int top, int bottom) const;
  // `again`: a click, Return or Space on the one chosen row chooses it again.
  void userSelect(IndexPath path, Qt::KeyboardModifiers modifiers, bool again = false);
  // Where an arrow key leads from all[at] (-1: from no row) as the items are laid out:
  // none when the key does not move in this layout; may be outside `all` at its ends.
  // `column`: the x the move keeps across sections (the centre of the row it began on).
  std::optional<int> arrowTarget(const std::vector<IndexPath>& all, int at, int key,
                                 std::optional<int> column = std::nullopt) const;
  // Up or Down out of all[at]'s section: the item of the next section's first row (or the
  // previous one's last) nearest `column`; may be outside `all` at its ends.
  std::optional<int> intoNextSection(const std::vector<IndexPath>& all, int at, bool forward, int column) const;
  int indexOfAnchor(const std::vector<IndexPath>& all) const;
  // The row an arrow, Home or End leads to among those `stops` accepts, or none.
  std::optional<int> keyStop(const std::vector<IndexPath>& all, int at, int key,
                             const std::function<bool(IndexPath)>& stops);
  // Both return false when the key does not move in this layout (Home and End always do).
  bool moveSelection(int key);
  bool moveCurrent(int key);
  // An arrow that comes up from a row's own control (a card's or chip's button): the
  // list takes the keyboard's focus on that row, from which the arrow then moves.
  void takeKeyboardFromRow();
  // Return or Space on a row the list does not choose: its activation, else the cell's own.
  bool activateRow(IndexPath path);
  // Where arrows only move: the row the focus shows on when none is current yet.
  void chooseCurrentRow();
  // Rows the arrows may stop at: not passed over by keyboardSkips or by their cell.
  bool isArrowStop(IndexPath path) const;
  bool canBeCurrent(IndexPath path) const;
  // From all[next] on, the way `key` moves from all[at], the first row `stops` holds for,
  // making rows as it goes; none past the ends.
  std::optional<int> arrowStop(const std::vector<IndexPath>& all, int at, int next, int key,
                               const std::function<bool(IndexPath)>& stops);
  std::vector<IndexPath> allPaths() const;
  CollectionViewCell* cellHolding(QWidget* widget) const;
  // The row and control of a cell that has its window's keyboard focus, and the
  // focus put back there once the cells are remade.
  // A row replaced by another item (a card rebuilt with a new title) passes the focus to
  // the new row of the same kind in its section.
  struct FocusMark {
    AnyHashable item;
    int stop = 0;
    AnyHashable section;
    int index = 0;
    std::string reuseIdentifier;
    std::shared_ptr<const DiffableSnapshot> before;
    // The control's class; a field being typed in never passes to another item's field.
    const QMetaObject* kind = nullptr;
    bool typing = false;
  };
  std::optional<FocusMark> markFocus() const;
  void restoreFocus(const std::optional<FocusMark>& mark);
  bool focusStopFrom(int index, bool forward);
  bool leaveList(bool next);
  // Whether the row at `path` is the replacement of the marked one, which took over its cell.
  bool replaces(const FocusMark& mark, IndexPath path, const std::string& reuseIdentifier) const;
  // Tab or Backtab from a control outside the list that Qt's chain would lead into it
  // (onto whatever row happens to be shown): its first or last control instead.
  friend class TabIntoForms;
  bool enterByTab(bool forward);

  std::shared_ptr<const DiffableSnapshot> snapshot_;
  std::shared_ptr<DiffableDataSource> dataSource_;
  std::unordered_map<std::string, CellFactory> factories_;
  std::unordered_map<std::string, std::vector<CollectionViewCell*>> pool_;
  std::unordered_map<AnyHashable, CollectionViewCell*> visible_;
  std::unordered_map<AnyHashable, int> measured_;
  std::unordered_set<AnyHashable> selected_;
  std::optional<AnyHashable> anchor_;
  std::vector<SectionGeometry> sections_;
  std::vector<std::pair<QWidget*, QWidget*>> supplementaries_;  // header, footer per section
  CellProvider cellProvider_;
  LayoutProvider layoutProvider_;
  SupplementaryProvider supplementaryProvider_;
  SectionLayout defaultLayout_;
  // A recycled cell that held the keyboard focus stays shown until the new cells are
  // placed: hiding it would move the focus into the next row's editor.
  CollectionViewCell* parked_ = nullptr;
  // While a snapshot is applied: the row that had the focus, if its item went.
  std::optional<FocusMark> replacing_;
  std::function<bool(const AnyHashable&)> comingField_;
  // Focuses the first field of the coming item once the snapshot has it; false while it has not.
  bool focusComingField(bool focusInList);
  // Placing the cells can call back into the list (a cell being configured hides its
  // focused control, and the focus moving on scrolls to its row): such a pass waits
  // for the running one, which it would leave holding a cell that no row owns.
  bool placingCells_ = false;
  bool placeAgain_ = false;
  QWidget* currentFrame_ = nullptr;  // over the current card that is not selected
  // The row last told as the focus, and the cell that showed it; none once the list lost the focus.
  std::optional<AnyHashable> announced_;
  CollectionViewCell* announcedCell_ = nullptr;
  // Between the list taking the focus and the window's own focus event for it, which
  // would otherwise follow the row's and hide it.
  bool focusArriving_ = false;
  int contentHeight_ = 0;
  int lastWidth_ = -1;
};

}  // namespace platform::ui
