/*
 * Keeps the state of a split view with five columns: visibility, screens, widths and stacking
 * order, with no widgets involved. Before load, screens and width settings are stored as pending;
 * load replays them through the same setters, which then act directly. Hover and drag turn gesture
 * phases into a cursor, and drag also changes the width of the navigation or inspector column.
 */
#include "Tavrine/app/FiveColumnSplit.h"

#include <algorithm>
#include <utility>

namespace tavrine {

// Accepts 0 to 4; the check must precede the cast, as other numbers match no column.
std::optional<SplitViewColumn> splitViewColumnFromRaw(int raw) {
  if (raw < 0 || raw > 4) return std::nullopt;
  return static_cast<SplitViewColumn>(raw);
}

namespace {

SplitColumn sideColumn(SplitViewColumn column, const char* purpose, ColumnPosition position) {
  return SplitColumn{column, purpose, position, 200.0, 400.0, 250.0, false, std::nullopt, 0.0};
}

}  // namespace

// The main screen has no widths of its own, and the width setters and drag test for that before
// they write.
FiveColumnSplit::FiveColumnSplit()
    : columns_{sideColumn(SplitViewColumn::navigation, "navigation", ColumnPosition::left),
               sideColumn(SplitViewColumn::navigationDetail, "navigationDetail", ColumnPosition::left),
               SplitColumn{SplitViewColumn::mainScreen, "mainScreen", ColumnPosition::center, std::nullopt, std::nullopt,
                           std::nullopt, false, std::nullopt, 0.0},
               sideColumn(SplitViewColumn::inspector, "inspector", ColumnPosition::right),
               sideColumn(SplitViewColumn::inspectorDetail, "inspectorDetail", ColumnPosition::right)},
      stack_(allSplitViewColumns.begin(), allSplitViewColumns.end()) {}

void FiveColumnSplit::load() {
  for (auto& c : columns_) c.hidden = c.column != SplitViewColumn::mainScreen;
  // Must be set before the replay below, or the setters would put the values back into the pending
  // maps. Hiding the side columns also comes first, so that a replayed show can reveal its column.
  loaded_ = true;
  for (const auto& [column, screen] : std::exchange(pendingScreens_, {})) show(column, screen);
  for (const auto& [column, width] : std::exchange(pendingMinimumWidth_, {})) setMinimumWidth(column, width);
  for (const auto& [column, width] : std::exchange(pendingMaximumWidth_, {})) setMaximumWidth(column, width);
  for (const auto& [column, fraction] : std::exchange(pendingWidthFraction_, {})) setWidthFraction(column, fraction);
}

void FiveColumnSplit::show(SplitViewColumn column, const std::string& screen) {
  if (!loaded_) {
    pendingScreens_[column] = screen;
    return;
  }
  mutableColumn(column).screen = screen;
  reveal(column);
}

void FiveColumnSplit::reveal(SplitViewColumn c) {
  mutableColumn(c).hidden = false;
  if (c != SplitViewColumn::inspector && c != SplitViewColumn::inspectorDetail) return;
  // The inspector columns are put back at their places in the stack.
  stack_.erase(std::remove(stack_.begin(), stack_.end(), c), stack_.end());
  // With five columns, removing one leaves four: the inspector returns to index 3 and its detail
  // to index 4, the end. In a shorter stack the index is capped to the size, which appends the
  // column.
  const auto at = std::min<std::size_t>(c == SplitViewColumn::inspector ? 3 : 4, stack_.size());
  stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(at), c);
}

void FiveColumnSplit::setMinimumWidth(SplitViewColumn column, double width) {
  if (!loaded_) {
    pendingMinimumWidth_[column] = width;
    return;
  }
  // Changes the limit only; the current width is not adjusted until a later drag applies it.
  if (auto& c = mutableColumn(column); c.minWidth) c.minWidth = width;
}

void FiveColumnSplit::setMaximumWidth(SplitViewColumn column, double width) {
  if (!loaded_) {
    pendingMaximumWidth_[column] = width;
    return;
  }
  if (auto& c = mutableColumn(column); c.maxWidth) c.maxWidth = width;
}

void FiveColumnSplit::setWidthFraction(SplitViewColumn column, double fraction) {
  if (!loaded_) {
    pendingWidthFraction_[column] = fraction;
    return;
  }
  // With a stack width of 1000, a fraction of 0.3 gives 300 and 1.5 is clamped to the full 1000.
  // The column's own limits are not applied here, and the fraction is saved as given.
  if (auto& c = mutableColumn(column); c.currentWidth) c.currentWidth = stackWidth_ * std::clamp(fraction, 0.0, 1.0);
  savedWidthFractions_[column] = fraction;
}

SplitCursor FiveColumnSplit::hover(GesturePhase phase) {
  return phase == GesturePhase::began || phase == GesturePhase::changed ? SplitCursor::resizeLeftRight
                                                                        : SplitCursor::arrow;
}

SplitCursor FiveColumnSplit::drag(Separator separator, GesturePhase phase, double translation) {
  auto& c = mutableColumn(separator == Separator::navigation ? SplitViewColumn::navigation : SplitViewColumn::inspector);
  // The translation is measured from the start of the gesture, so each step is added to this
  // remembered width, not to the current one.
  if (phase == GesturePhase::began) c.originalWidth = c.currentWidth.value_or(0);
  // A cancelled drag keeps the width it reached.
  if (phase == GesturePhase::cancelled) return SplitCursor::arrow;
  SplitCursor cursor = SplitCursor::resizeLeftRight;
  if (c.minWidth && c.maxWidth) {
    // A right-hand column grows when dragged left: from 250, a translation of -30 gives 280.
    double width = c.position == ColumnPosition::left ? c.originalWidth + translation : c.originalWidth - translation;
    // At a limit the cursor shows the one direction still possible. A navigation column at 250
    // dragged by -100 would be 150, so with a minimum of 200 it stops there and the cursor points
    // right.
    if (*c.minWidth > width) {
      width = *c.minWidth;
      cursor = SplitCursor::resizeRight;
    } else if (width > *c.maxWidth) {
      width = *c.maxWidth;
      cursor = SplitCursor::resizeLeft;
    }
    c.currentWidth = width;
  }
  // The final step still applies its width; only the cursor returns to the arrow.
  return phase == GesturePhase::ended ? SplitCursor::arrow : cursor;
}

}  // namespace tavrine
