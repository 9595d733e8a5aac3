/*
 * Keeps a map from index path to row widget and rebuilds it whole on each reload, carrying the
 * keyboard position over by path. Among the focusable rows one has StrongFocus and the rest
 * ClickFocus, which makes the table a single Tab stop; makeTabStop keeps that rule and records the
 * row in current_. The table is the event filter of its rows, so focus changes and keys pass
 * through eventFilter first. The data source closures have to be set before reloadData, since an
 * unset one counts as no sections, no rows or no cell.
 */
#include "Tavrine/pickers/PickerTable.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace tavrine {

// The layout is built on content_, so content_ has to stay declared before column_ in the class.
PickerTable::PickerTable(QWidget* parent) : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addStretch(1);
  setWidget(content_);
  setWidgetResizable(true);
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::NoFocus);
}

void PickerTable::reloadData() {
  QWidget* focused = nullptr;
  std::optional<IndexPath> focusedPath;
  // In an inactive window hasFocus is false although the window still remembers its focus widget,
  // so both are asked.
  for (const auto& [path, row] : rows_)
    if (row->hasFocus() || row == window()->focusWidget()) focusedPath = path;
  // Deletion waits for the event loop, because a reload can be started from a row's own event
  // handler.
  for (auto& [path, row] : rows_) row->deleteLater();
  rows_.clear();
  while (column_->count() > 0) delete column_->takeAt(0);
  const int sections = numberOfSections ? numberOfSections() : 0;
  for (int s = 0; s < sections; ++s) {
    const int count = numberOfRows ? numberOfRows(s) : 0;
    for (int r = 0; r < count; ++r) {
      const IndexPath path{s, r};
      QWidget* row = cellForRow ? cellForRow(path) : nullptr;
      // A null cell leaves a gap: the position has no entry in the map, and the rows after it keep
      // their own paths.
      if (!row) continue;
      row->setParent(content_);
      if (heightForRow)
        if (auto h = heightForRow(path)) row->setFixedHeight(*h);
      row->installEventFilter(this);
      column_->addWidget(row);
      // A child added to a parent that is already visible stays hidden until it is shown.
      row->show();
      rows_[path] = row;
      if (focusedPath && *focusedPath == path) focused = row;
    }
  }
  column_->addStretch(1);
  column_->addSpacing(bottomInset);
  // Rows built anew while none of them has the focus (a new search's result) are entered on
  // the first one, as the first list was: the old current row's place means nothing in them.
  if (focusedPath) current_ = focusedPath;
  else current_.reset();
  // If the remembered position no longer exists, the first focusable row becomes the stop. With
  // the focus on row 5 and only 3 rows after the reload, row 0 is the stop, but it is not given
  // the focus.
  QWidget* stop = current_ ? cellForRowAt(*current_) : nullptr;
  for (const auto& [path, row] : rows_)
    if (!stop && row->focusPolicy() != Qt::NoFocus) stop = row;
  if (stop) makeTabStop(stop);
  if (focused) focused->setFocus();
}

void PickerTable::makeTabStop(QWidget* stop) {
  for (const auto& [path, row] : rows_) {
    if (row->focusPolicy() == Qt::NoFocus) continue;
    row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
    if (row == stop) current_ = path;
  }
  // Rows made after the screen's buttons come after them in the window's chain: the stop is moved
  // to the table's place, so that Tab and Backtab reach it from the controls beside the table.
  QWidget* before = this;
  // Walks back to the nearest Tab control of this window outside the table; the count bounds the
  // walk, and coming back to the table means there is none.
  for (int guard = 0; guard < 5000; ++guard) {
    before = before->previousInFocusChain();
    if (!before || before == this) return;
    if (isAncestorOf(before) || before->window() != window()) continue;
    if (before->focusPolicy() & Qt::TabFocus) break;
  }
  if (before && before != this) QWidget::setTabOrder(before, stop);
}

QWidget* PickerTable::cellForRowAt(IndexPath path) const {
  auto it = rows_.find(path);
  return it == rows_.end() ? nullptr : it->second;
}

void PickerTable::scrollToRow(IndexPath path) {
  if (auto* row = cellForRowAt(path)) ensureWidgetVisible(row);
}

bool PickerTable::focusFirstRow() {
  for (const auto& [path, row] : rows_) {
    if (row->focusPolicy() == Qt::NoFocus || !row->isEnabled()) continue;
    row->setFocus(Qt::TabFocusReason);
    ensureWidgetVisible(row);
    return true;
  }
  return false;
}

bool PickerTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [watched](const auto& kv) { return kv.second == watched; });
    // A click or an arrow key has moved the focus to a row that was not the stop, so the stop
    // follows it. The row that already is the stop has StrongFocus and is left alone.
    if (it != rows_.end() && it->second->focusPolicy() == Qt::ClickFocus) makeTabStop(it->second);
    return QScrollArea::eventFilter(watched, event);
  }
  // QScrollArea watches its content widget for resizes through this same function, so other events
  // must be passed on to it.
  if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto it = std::find_if(rows_.begin(), rows_.end(), [watched](const auto& kv) { return kv.second == watched; });
  if (it == rows_.end()) return false;
  auto focusable = [](QWidget* w) { return w->focusPolicy() != Qt::NoFocus; };
  // The table is one stop of the Tab chain: arrows move from row to row, Tab goes on past the table.
  if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // Shift+Tab can arrive as Backtab or as Tab with Shift; both go backward.
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    QWidget* w = this;
    for (int guard = 0; guard < 5000; ++guard) {
      w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == this) break;
      if (isAncestorOf(w)) continue;
      if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisible() &&
          w->window() == window()) {
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return false;
  }
  if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
    if (key->key() == Qt::Key_Down) {
      // Rows that take no focus are skipped: from row 0, with row 1 unfocusable, Down goes to row
      // 2.
      for (auto next = std::next(it); next != rows_.end(); ++next)
        if (focusable(next->second)) {
          next->second->setFocus(Qt::TabFocusReason);
          ensureWidgetVisible(next->second);
          return true;
        }
    } else {
      for (auto prev = it; prev != rows_.begin();) {
        --prev;
        if (focusable(prev->second)) {
          prev->second->setFocus(Qt::BacktabFocusReason);
          ensureWidgetVisible(prev->second);
          return true;
        }
      }
    }
    // At either end the key is consumed without moving, so that it does not go on to scroll the
    // area.
    return true;
  }
  if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // A row that is not a PickerRow swallows the key without effect.
    if (auto* activatable = dynamic_cast<PickerRow*>(it->second)) activatable->activate();
    return true;
  }
  return false;
}

}  // namespace tavrine
