#pragma once
// The five-column split: navigation, navigation detail, main screen, inspector
// and inspector detail side by side, with the navigation and inspector columns
// resized by dragging the separator beside them. No window uses it (the
// multi-panel layout does the same job); this is its model: requests kept
// until loading, column visibility and stack order, width limits and
// fractions, and the separator drag with the cursor it shows. No Qt; one
// thread.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/ColumnPosition.h"

namespace tavrine {

enum class SplitViewColumn { navigation = 0, navigationDetail = 1, mainScreen = 2, inspector = 3, inspectorDetail = 4 };
constexpr std::array<SplitViewColumn, 5> allSplitViewColumns{
    SplitViewColumn::navigation, SplitViewColumn::navigationDetail, SplitViewColumn::mainScreen,
    SplitViewColumn::inspector, SplitViewColumn::inspectorDetail};
// 0 to 4 only.
std::optional<SplitViewColumn> splitViewColumnFromRaw(int raw);

enum class SplitCursor { arrow, resizeLeftRight, resizeLeft, resizeRight };
enum class GesturePhase { began, changed, ended, cancelled };

struct SplitColumn {
  SplitViewColumn column;
  std::string purpose;  // "navigation", "navigationDetail", ...
  ColumnPosition position;
  // The width limits and the width; none for the main screen.
  std::optional<double> minWidth, maxWidth, currentWidth;
  bool hidden = false;
  std::optional<std::string> screen;  // the screen shown, by id
  double originalWidth = 0;           // at the start of a drag
};

class FiveColumnSplit {
 public:
  // Side columns start 250 wide, limited to 200...400 until told otherwise.
  FiveColumnSplit();

  // The columns are configured, only the main screen shows, and the pending
  // requests are applied (screens by column, then minimums, maximums, fractions).
  void load();
  bool isLoaded() const { return loaded_; }

  // Applied at once after loading, else kept (a later request for the same
  // column replaces the earlier one).
  void show(SplitViewColumn column, const std::string& screen);
  void setMinimumWidth(SplitViewColumn column, double width);
  void setMaximumWidth(SplitViewColumn column, double width);
  // The fraction, clamped to 0...1, of the stack's width; the requested value is saved.
  void setWidthFraction(SplitViewColumn column, double fraction);

  void setStackWidth(double width) { stackWidth_ = width; }
  const SplitColumn& column(SplitViewColumn c) const { return columns_[static_cast<int>(c)]; }
  const std::vector<SplitViewColumn>& stackOrder() const { return stack_; }
  const std::map<SplitViewColumn, double>& savedWidthFractions() const { return savedWidthFractions_; }

  enum class Separator { navigation, inspector };
  // Hovering a separator shows the left-right cursor, anything else the arrow.
  static SplitCursor hover(GesturePhase phase);
  // A drag of the separator by `translation` points since it began.
  SplitCursor drag(Separator separator, GesturePhase phase, double translation);

 private:
  SplitColumn& mutableColumn(SplitViewColumn c) { return columns_[static_cast<int>(c)]; }
  void reveal(SplitViewColumn c);

  std::array<SplitColumn, 5> columns_;
  std::vector<SplitViewColumn> stack_;
  bool loaded_ = false;
  double stackWidth_ = 0;
  std::map<SplitViewColumn, std::string> pendingScreens_;
  std::map<SplitViewColumn, double> pendingMinimumWidth_, pendingMaximumWidth_, pendingWidthFraction_;
  std::map<SplitViewColumn, double> savedWidthFractions_;
};

}  // namespace tavrine
