// How one section of a collection view lays out its items.
#pragma once

namespace platform::ui {

struct EdgeInsets {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct SectionLayout {
  enum class Kind {
    list,     // one item per row at the full width
    tiles,    // items of a fixed size flowing in rows
    columns,  // a fixed number of columns sharing the width
  };
  Kind kind = Kind::list;
  int itemHeight = 24;             // rows of list and columns; tiles use tileWidth x itemHeight
  bool estimatedHeight = false;    // list: the height is a guess, cells' size hints measure it
  int tileWidth = 100;
  int columnCount = 1;
  EdgeInsets contentInsets;
  int interItemSpacing = 0;        // between items of a row
  int lineSpacing = 0;             // between rows
  int headerHeight = 0;            // 0: no header
  int footerHeight = 0;            // 0: no footer
  int maxItemWidth = 0;            // list: items at most this wide, centred; 0: the full width
  // columns: the items are shared evenly among as few rows as the columns allow, the fuller rows
  // first (7 in 3 columns: 3, 2, 2), and the items of a row that is not full share its whole
  // width, so that a grid of cards leaves no empty cell at the end of a group.
  bool fillsLastRow = false;

  static SectionLayout list(int height, bool estimated = false) {
    SectionLayout l;
    l.itemHeight = height;
    l.estimatedHeight = estimated;
    return l;
  }
  static SectionLayout tiles(int width, int height, int spacing = 8) {
    SectionLayout l;
    l.kind = Kind::tiles;
    l.tileWidth = width;
    l.itemHeight = height;
    l.interItemSpacing = l.lineSpacing = spacing;
    return l;
  }
  static SectionLayout columns(int count, int height, int spacing = 8) {
    SectionLayout l;
    l.kind = Kind::columns;
    l.columnCount = count < 1 ? 1 : count;
    l.itemHeight = height;
    l.interItemSpacing = l.lineSpacing = spacing;
    return l;
  }
};

}  // namespace platform::ui
