#pragma once
// The window that lists every change of the signed-in account that met a
// newer one: key, language and form, yours, theirs with who made it when; a
// choice for the rows selected, or for all. Closing it answers nothing: the
// changes stay held and are asked about again.

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"

class QLabel;
class QShowEvent;
class QPushButton;
class QTableWidget;

namespace tavrine {

class HeldChangesWindow : public QDialog {
  Q_OBJECT
 public:
  HeldChangesWindow(std::shared_ptr<HeldChangesAdapter> adapter, QWidget* parent = nullptr);
  ~HeldChangesWindow() override;
  // Shows the adapter's rows again (once, however often it is called before the next event loop pass).
  void refreshSoon();
  void refresh();
  QTableWidget* table() const { return table_; }
  // Shown again where it was when it went (its frame's place), not where
  // the window manager would put a window shown anew.
  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Whether every selected row can still be written by the member.
  bool selectedWritable() const;
  void chooseSelected(bool keepMine);
  void chooseAll(bool keepMine);
  // Rows of rows() chosen; a kept text of a deleted key asks first.
  void choose(std::vector<size_t> rows, bool keepMine);
  void apply(const std::vector<size_t>& rows, HeldChangeRow::Choice choice);
  // The table made to show the adapter's rows, touching only those that changed.
  void showRows();
  void setRow(int at, const HeldChangeRow& row);
  std::shared_ptr<HeldChangesAdapter> adapter_;
  QLabel* title_ = nullptr;
  QLabel* explanation_ = nullptr;
  QLabel* note_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton *keepMine_ = nullptr, *takeTheirs_ = nullptr, *keepAll_ = nullptr, *takeAll_ = nullptr, *later_ = nullptr;
  bool refreshQueued_ = false;
  // The serial of each row the table shows, in its order.
  std::vector<uint64_t> shown_;
  std::optional<QPoint> placed_;  // its frame's place when it last went
};

}  // namespace tavrine
