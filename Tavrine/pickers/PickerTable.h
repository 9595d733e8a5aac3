#pragma once
// The table of the picker screens: sections of row widgets built from a data
// source on each reload, in a scrolling column. Rows take the keyboard focus;
// Up and Down move between them, Space and Return tap the focused row; a
// click anywhere on a row taps it. The table is one stop of the Tab chain, in
// its place between the controls before and after it: its current row.
// GUI thread.

#include <QScrollArea>
#include <functional>
#include <map>
#include <optional>

#include "platform/ui/IndexPath.h"

class QVBoxLayout;

namespace tavrine {

// A row that Space and Return act on as a tap would.
class PickerRow {
 public:
  virtual ~PickerRow() = default;
  virtual void activate() = 0;
};

class PickerTable : public QScrollArea {
  Q_OBJECT
 public:
  using IndexPath = platform::ui::IndexPath;
  explicit PickerTable(QWidget* parent = nullptr);

  std::function<int()> numberOfSections;
  std::function<int(int)> numberOfRows;
  // A new row widget for the position; the table owns it.
  std::function<QWidget*(IndexPath)> cellForRow;
  // A fixed height in pixels, or the row's own height.
  std::function<std::optional<int>(IndexPath)> heightForRow;
  int bottomInset = 0;

  void reloadData();
  // The row shown at the position, or null.
  QWidget* cellForRowAt(IndexPath path) const;
  int numberOfVisibleRows() const { return static_cast<int>(rows_.size()); }
  void scrollToRow(IndexPath path);
  // The keyboard focus on the first row that takes it; false when none does.
  bool focusFirstRow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes `row` the table's one Tab stop, placed after the control before the table.
  void makeTabStop(QWidget* row);
  QWidget* content_;
  std::optional<IndexPath> current_;
  QVBoxLayout* column_;
  std::map<IndexPath, QWidget*> rows_;
};

}  // namespace tavrine
