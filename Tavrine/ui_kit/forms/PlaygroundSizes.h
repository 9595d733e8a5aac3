#pragma once
// The layout playground's rows: one row of each sizing kind of the list layout, each
// under a title row and followed by a separator, and the size each asks for. Sizes are
// scaled (scaledPoints) where the tablet size would not fit the desktop. Qt-free.

#include <array>

namespace tavrine {

enum class PlaygroundSection : int {
  title0, fixedHeightCell, separator0Cell,
  title1, fixedWidthCell, separator1Cell,
  title2, fullWidthCell, separator2Cell,
  title3, fixedWidthFixedHeightCell, separator3Cell,
  title4, fractionalWidthFixedHeightCell, separator4Cell,
  title5, minimumWidthFixedHeightCell, separator5Cell,
  title6, centeredFixedHeightCell, separator6Cell,
  title7, multiCenteredFixedHeightCell,
};

inline constexpr std::size_t playgroundSectionCount = 23;
const std::array<PlaygroundSection, playgroundSectionCount>& allPlaygroundSections();

struct PlaygroundRowSize {
  enum class Kind {
    fullWidthFixedHeight,     // height
    contentWidthFixedHeight,  // estimated width, height
    fixedWidthContentHeight,  // width, estimated height
    fullWidthContentHeight,   // estimated height
    fixedWidthFixedHeight,    // width x height
    fractionalWidthFixedHeight,  // fraction of the width, height
    minimumWidthFixedHeight,  // at least width, height
    centeredFixedSize,        // count items of width x height, centred
  };
  Kind kind = Kind::fullWidthFixedHeight;
  int width = 0;
  int height = 0;
  double widthFraction = 1;
  int count = 1;
  bool operator==(const PlaygroundRowSize&) const = default;
};

PlaygroundRowSize playgroundRowSize(PlaygroundSection section);

}  // namespace tavrine
