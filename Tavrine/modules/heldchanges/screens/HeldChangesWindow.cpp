/*
 * Builds a dialog that mirrors the adapter's rows in a four-column table and sends the user's
 * answers back to the adapter. A button gathers table row numbers, which serve as indexes into the
 * adapter's rows() because the table is kept in the same order. choose() may first ask about
 * deleted keys, then apply() hands the answer over, refreshes and selects the next row. Changes
 * from outside come in through refreshSoon(), which puts off refresh() to the next event loop
 * pass. The window holds no answers itself, so hiding it loses none.
 */
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

QString text(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }
QString text(const char* key, size_t count) {
  return QString::fromStdString(platform::strings::localizedFormat(key, {count}));
}

// The name is what findChild looks the button up by, so it must not follow the translated label.
// The parent owns the button.
QPushButton* button(const QString& text, const char* name, const QString& tip, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(text);
  b->setAccessibleDescription(tip);
  b->setToolTip(tip);
  return b;
}

}  // namespace

// The adapter must not be null: refresh() at the end reads its rows at once.
HeldChangesWindow::HeldChangesWindow(std::shared_ptr<HeldChangesAdapter> adapter, QWidget* parent)
    : QDialog(parent), adapter_(std::move(adapter)) {
  setObjectName(QStringLiteral("heldChanges"));
  setWindowTitle(text("held_changes_window_title"));
  // Closing only hides the window, so its table, selection and last place are there when it is
  // shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("heldChangesTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(title_);
  explanation_ = new QLabel(text("held_changes_explanation"), this);
  explanation_->setObjectName(QStringLiteral("heldChangesExplanation"));
  explanation_->setWordWrap(true);
  layout->addWidget(explanation_);

  table_ = new QTableWidget(0, 4, this);
  table_->setObjectName(QStringLiteral("heldChangesList"));
  table_->setAccessibleName(text("held_changes_list"));
  table_->setHorizontalHeaderLabels(
      {text("held_changes_column_key"), text("held_changes_column_language"), text("held_changes_column_yours"),
       text("held_changes_column_theirs")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list; the arrows move in it.
  table_->setTabKeyNavigation(false);
  table_->setWordWrap(true);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // This must follow the call for all columns, which would otherwise set the language column back
  // to Stretch.
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  table_->installEventFilter(this);
  layout->addWidget(table_, 1);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("heldChangesNote"));
  note_->setWordWrap(true);
  note_->hide();
  layout->addWidget(note_);

  auto* rowButtons = new QHBoxLayout;
  keepMine_ = button(text("held_changes_keep_mine"), "keepMineButton", text("held_changes_keep_mine_tip"), this);
  takeTheirs_ = button(text("held_changes_take_theirs"), "takeTheirsButton", text("held_changes_take_theirs_tip"), this);
  rowButtons->addWidget(keepMine_);
  rowButtons->addWidget(takeTheirs_);
  rowButtons->addStretch(1);
  keepAll_ = button(text("held_changes_keep_all"), "keepAllMineButton", text("held_changes_keep_all_tip"), this);
  takeAll_ = button(text("held_changes_take_all"), "takeAllTheirsButton", text("held_changes_take_all_tip"), this);
  rowButtons->addWidget(keepAll_);
  rowButtons->addWidget(takeAll_);
  layout->addLayout(rowButtons);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  later_ = button(text("held_changes_later"), "laterButton", text("held_changes_later_tip"), this);
  closeRow->addWidget(later_);
  layout->addLayout(closeRow);
  // Return acts on the button that has the focus; elsewhere it only puts the answers off.
  later_->setDefault(true);

  connect(keepMine_, &QPushButton::clicked, this, [this] { chooseSelected(true); });
  connect(takeTheirs_, &QPushButton::clicked, this, [this] { chooseSelected(false); });
  connect(keepAll_, &QPushButton::clicked, this, [this] { chooseAll(true); });
  connect(takeAll_, &QPushButton::clicked, this, [this] { chooseAll(false); });
  // reject() only hides the dialog; the adapter is not told anything.
  connect(later_, &QPushButton::clicked, this, &QDialog::reject);
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const bool any = !table_->selectionModel()->selectedRows().isEmpty();
    // One selected row that may not be written turns Keep mine off for the whole selection, while
    // Take theirs needs only a selection.
    keepMine_->setEnabled(any && selectedWritable());
    takeTheirs_->setEnabled(any);
  });
  resize(760, 480);
  // The window is not visible yet, so this first fill cannot close it, even with no rows.
  refresh();
}

HeldChangesWindow::~HeldChangesWindow() = default;

// Returning true stops the key here. Passed on, it could reach the dialog, whose default button is
// Later, and close the window.
bool HeldChangesWindow::eventFilter(QObject* watched, QEvent* event) {
  // Return in the list chooses nothing by itself: a choice is a button's.
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void HeldChangesWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown again (after Later, or from the banner): a row is selected, so that its buttons act at once.
  if (!adapter_->rows().empty() && table_->selectionModel()->selectedRows().isEmpty()) {
    // A table with no current row gives -1, which becomes row 0. The check for empty rows must
    // come first, since clamp needs an upper bound that is not below 0.
    table_->setCurrentCell(std::clamp(table_->currentRow(), 0, int(adapter_->rows().size()) - 1), 0);
    table_->selectRow(table_->currentRow());
  }
}

void HeldChangesWindow::setVisible(bool visible) {
  // The place is read before the base class hides the window and set before it shows it. The
  // isVisible() checks keep a repeated hide or show from touching it. On the first show placed_ is
  // empty and the platform chooses the place.
  if (!visible && isVisible()) placed_ = pos();
  if (visible && !isVisible() && placed_) move(*placed_);
  QDialog::setVisible(visible);
}

void HeldChangesWindow::refreshSoon() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  // Three calls in a row queue one refresh. With this as the timer's context, a window destroyed
  // meanwhile is not called.
  QTimer::singleShot(0, this, [this] {
    // Cleared before refresh(), so that a call made while it runs queues another pass instead of
    // being lost.
    refreshQueued_ = false;
    refresh();
  });
}

void HeldChangesWindow::refresh() {
  const auto& rows = adapter_->rows();
  // Every row answered: it goes once the store has taken the answers (one that met a newer text is back as a row).
  if (rows.empty() && adapter_->sending() == 0 && isVisible()) {
    accept();
    return;
  }
  title_->setText(rows.empty() ? text("held_changes_sending") : QString::fromStdString(adapter_->title()));
  // Nothing is left to choose while the answers go: the window says so rather than asking.
  explanation_->setText(text(rows.empty() ? "held_changes_sending_explanation" : "held_changes_explanation"));
  table_->setVisible(!rows.empty());
  if (const size_t unapplied = adapter_->takeUnapplied()) {
    note_->setText(text("held_changes_unapplied", unapplied));
    note_->show();
  }
  // Both notes share one label, so when both counts are there the dropped text is the one that
  // stays. With neither, the label is left as it was.
  if (const auto dropped = adapter_->takeDropped(); dropped.rows) {
    note_->setText(QString::fromStdString(heldChangesDroppedText(dropped.rows, dropped.projectName)));
    note_->show();
  }
  // Read before showRows(), which can move or drop the current row. If row 5 was current and 3
  // rows are left, row 2 is selected below.
  const int current = table_->currentRow();
  showRows();
  if (!rows.empty() && table_->selectionModel()->selectedRows().isEmpty()) {
    table_->setCurrentCell(std::clamp(current, 0, int(rows.size()) - 1), 0);
    table_->selectRow(table_->currentRow());
  }
  const bool any = !rows.empty();
  // Mine is kept only where the member's present role may still write it.
  keepAll_->setEnabled(std::any_of(rows.begin(), rows.end(), [](const HeldChangeRow& row) { return row.writable; }));
  takeAll_->setEnabled(any);
  // Asked again after the lines above may have selected a row. The buttons are set here too
  // because rows can change without a selection signal.
  const bool selected = any && !table_->selectionModel()->selectedRows().isEmpty();
  keepMine_->setEnabled(selected && selectedWritable());
  takeTheirs_->setEnabled(selected);
}

// The table row must exist already. The table owns the items and deletes those they replace.
// shown_ is not touched here: the caller records the serial.
void HeldChangesWindow::setRow(int at, const HeldChangeRow& row) {
  std::string yours = row.yours;
  if (!row.writable) yours = platform::strings::localizedFormat("held_changes_no_longer_yours", {yours});
  const std::string theirs = row.keyDeleted ? platform::strings::localizedFormat("held_changes_key_deleted", {row.theirsLine()})
                                            : row.theirsLine();
  const std::string cells[] = {row.key, row.what, yours, theirs};
  for (int c = 0; c < 4; ++c) {
    auto* item = new QTableWidgetItem(QString::fromStdString(cells[c]));
    item->setToolTip(item->text());
    table_->setItem(at, c, item);
  }
}

// Keeps shown_[i] equal to the serial of table row i, so each change to the table's rows is paired
// with one to shown_. Rows are matched by serial alone: one that keeps its serial and order keeps
// its cells and items as they are.
void HeldChangesWindow::showRows() {
  // Only the rows that changed are touched: an answer in a list of thousands
  // removes its rows, it does not make the others again.
  const auto& rows = adapter_->rows();
  std::unordered_set<uint64_t> now;
  now.reserve(rows.size());
  for (const auto& row : rows) now.insert(row.serial);
  table_->setUpdatesEnabled(false);
  // Goes from the end so that a removal does not shift the rows still to be checked. Neighbouring
  // rows go in one call: with 1, 2, 3, 4 shown and 3, 4 left, rows 0 and 1 are removed together.
  for (int end = int(shown_.size()); end > 0;) {
    if (now.count(shown_[size_t(end - 1)])) {
      --end;
      continue;
    }
    int from = end - 1;
    while (from > 0 && !now.count(shown_[size_t(from - 1)])) --from;
    table_->model()->removeRows(from, end - from);
    shown_.erase(shown_.begin() + from, shown_.begin() + end);
    end = from;
  }
  size_t k = 0;
  for (size_t j = 0; j < rows.size();) {
    if (k < shown_.size() && shown_[k] == rows[j].serial) {
      ++k;
      ++j;
      continue;
    }
    // Collects the run of new rows up to the next one already shown. With 1, 3 shown and 1, 2, 3
    // wanted, k and j are both 1, and one row goes in at 1.
    const size_t from = j;
    while (j < rows.size() && !(k < shown_.size() && shown_[k] == rows[j].serial)) ++j;
    table_->model()->insertRows(int(k), int(j - from));
    for (size_t n = from; n < j; ++n) {
      setRow(int(k + n - from), rows[n]);
      shown_.insert(shown_.begin() + std::ptrdiff_t(k + n - from), rows[n].serial);
    }
    k += j - from;
  }
  // Rows that moved among each other: shown again whole.
  if (k != shown_.size()) {
    // Entries left over in shown_ mean a changed order. With 1, 2 shown and 2, 1 wanted, the pass
    // above inserts 2 in front and matches 1, giving 2, 1, 2 with k at 2 of 3. Emptying the table
    // also drops the selection, which refresh() then sets again.
    table_->setRowCount(0);
    table_->setRowCount(int(rows.size()));
    shown_.clear();
    for (size_t n = 0; n < rows.size(); ++n) {
      setRow(int(n), rows[n]);
      shown_.push_back(rows[n].serial);
    }
  }
  table_->setUpdatesEnabled(true);
}

// True for an empty selection, so callers check separately that something is selected. Table rows
// past the adapter's end are skipped, as the table can lag behind until a queued refresh runs.
bool HeldChangesWindow::selectedWritable() const {
  for (const auto& index : table_->selectionModel()->selectedRows())
    if (size_t(index.row()) < adapter_->rows().size() && !adapter_->rows()[size_t(index.row())].writable) return false;
  return true;
}

void HeldChangesWindow::chooseSelected(bool keepMine) {
  std::vector<size_t> chosen;
  for (const auto& index : table_->selectionModel()->selectedRows()) chosen.push_back(size_t(index.row()));
  if (chosen.empty()) return;
  choose(std::move(chosen), keepMine);
}

// With four rows of which row 1 may not be written, keeping all sends 0, 2 and 3 and leaves row 1
// listed; taking all sends all four.
void HeldChangesWindow::chooseAll(bool keepMine) {
  // The rows still to answer; mine only where it can still be written.
  std::vector<size_t> all;
  for (size_t i = 0; i < adapter_->rows().size(); ++i)
    if (!keepMine || adapter_->rows()[i].writable) all.push_back(i);
  if (!all.empty()) choose(std::move(all), keepMine);
}

void HeldChangesWindow::choose(std::vector<size_t> chosen, bool keepMine) {
  // Keeping a text of a key deleted since would write into a deleted key: asked first.
  std::vector<size_t> deleted;
  std::set<std::string> deletedKeys;
  for (size_t row : chosen)
    if (keepMine && row < adapter_->rows().size() && adapter_->rows()[row].keyDeleted && adapter_->rows()[row].writable) {
      deleted.push_back(row);
      // A set, because several texts can belong to one key: three rows over two keys are told as
      // two keys.
      deletedKeys.insert(adapter_->rows()[row].key);
    }
  if (deleted.empty()) {
    apply(chosen, keepMine ? HeldChangeRow::Choice::keepMine : HeldChangeRow::Choice::takeTheirs);
    return;
  }
  const QString told = deletedKeys.size() == 1
                           ? QString::fromStdString(platform::strings::localizedFormat(
                                 "held_changes_deleted_one", {"\u201c" + *deletedKeys.begin() + "\u201d"}))
                           : text("held_changes_deleted_many", deletedKeys.size());
  auto* box =
      new QMessageBox(QMessageBox::Question, text("held_changes_deleted_title"), told, QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("heldChangeKeyDeleted"));
  box->setInformativeText(text("held_changes_deleted_question"));
  auto* bring = box->addButton(text("held_changes_bring_back"), QMessageBox::AcceptRole);
  bring->setObjectName(QStringLiteral("bringBackButton"));
  auto* leave = box->addButton(text("held_changes_leave_deleted"), QMessageBox::DestructiveRole);
  leave->setObjectName(QStringLiteral("leaveDeletedButton"));
  // Gives Escape a button to stand for; the handler below ignores it, so nothing is answered.
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(bring);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The rows are named by what they are: others may come or go while the question is open.
  struct Named {
    // The value and the form are part of the name because one change can hold several rows in the
    // same document.
    int64_t change;
    std::string document, place;
  };
  auto name = [this](size_t row) {
    const auto& r = adapter_->rows()[row];
    return Named{r.change, r.document, r.valueId + "/" + r.what};
  };
  // Splits the chosen rows: with 0, 1 and 3 chosen and 1 deleted, kept names 0 and 3, keptDeleted
  // names 1.
  std::vector<Named> kept, keptDeleted;
  for (size_t row : chosen)
    (std::find(deleted.begin(), deleted.end(), row) == deleted.end() ? kept : keptDeleted).push_back(name(row));
  // The lists are captured by value, since choose() has returned long before a button is clicked.
  connect(box, &QMessageBox::buttonClicked, this, [this, bring, leave, kept, keptDeleted](QAbstractButton* clicked) {
    if (clicked != bring && clicked != leave) return;
    // Finds the named rows at their present indexes; those gone meanwhile simply drop out.
    auto rowsOf = [this](const std::vector<Named>& named) {
      std::vector<size_t> out;
      const auto& rows = adapter_->rows();
      for (size_t i = 0; i < rows.size(); ++i)
        for (const auto& n : named)
          if (rows[i].change == n.change && rows[i].document == n.document && rows[i].valueId + "/" + rows[i].what == n.place)
            out.push_back(i);
      return out;
    };
    if (clicked == leave) {
      adapter_->choose(rowsOf(keptDeleted), HeldChangeRow::Choice::takeTheirs);
      // Looked up only after the call above, which may have removed rows and shifted the indexes.
      apply(rowsOf(kept), HeldChangeRow::Choice::keepMine);
      return;
    }
    std::vector<size_t> all = rowsOf(kept);
    const auto more = rowsOf(keptDeleted);
    // Both lists were looked up with no answer sent between them, so their indexes still agree and
    // can go out as one choice.
    all.insert(all.end(), more.begin(), more.end());
    apply(all, HeldChangeRow::Choice::keepMine);
  });
  // open() returns at once and blocks only this window, so refreshes go on while the question is
  // up.
  box->open();
}

void HeldChangesWindow::apply(const std::vector<size_t>& rows, HeldChangeRow::Choice choice) {
  if (rows.empty()) return;
  // The rows may come unsorted, and the lowest must be known before the adapter takes them away.
  const size_t first = *std::min_element(rows.begin(), rows.end());
  adapter_->choose(rows, choice);
  // Cleared first, so that the old selection does not carry over to rows that were not chosen.
  table_->clearSelection();
  refresh();
  if (adapter_->rows().empty()) return;
  // The row after those answered, which is the next one still to answer.
  const int next = std::min(int(first), int(adapter_->rows().size()) - 1);
  // Answering row 1 of 4 leaves 3 rows and selects the new row 1; answering the last, row 3,
  // selects row 2.
  table_->setCurrentCell(next, 0);
  table_->selectRow(next);
  // Puts the focus back in the list, as the button clicked may have been disabled on the way.
  table_->setFocus();
}

}  // namespace tavrine
