/*
 * Wraps a line edit and turns its signals into the optional callbacks a screen sets. An edit by
 * the user goes to textDidChange at once and, when an interval is set, restarts a timer that
 * reports the text after a pause. Escape on a field with text is turned into an edit to nothing.
 */
#include "platform/ui/SearchBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/ui/SymbolImage.h"

namespace platform::ui {

SearchBar::SearchBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(this);
  field_->setClearButtonEnabled(true);
  field_->addAction(symbolIcon("magnifyingglass"), QLineEdit::LeadingPosition);
  field_->setPlaceholderText(QStringLiteral("Search"));
  layout->addWidget(field_);
  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(0);
  connect(debounce_, &QTimer::timeout, this, [this] {
    if (debouncedTextDidChange) debouncedTextDidChange(text());
  });
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (textDidChange) textDidChange(t.toStdString());
    if (t.isEmpty() && cancelButtonClicked && !field_->hasFocus()) cancelButtonClicked();
    // Each edit restarts the timer, so only a pause gets through: at 300 ms, edits at 0, 100 and
    // 200 ms give one call at about 500 ms.
    if (debounce_->interval() > 0) debounce_->start();
  });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The clear button changes the text without an edit.
    if (t.isEmpty() && !field_->isModified() && cancelButtonClicked) cancelButtonClicked();
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    if (searchButtonClicked) searchButtonClicked();
  });
  connect(field_, &QLineEdit::editingFinished, this, [this] {
    if (textDidEndEditing) textDidEndEditing();
  });
  field_->installEventFilter(this);
}

std::string SearchBar::text() const { return field_->text().toStdString(); }
// QLineEdit emits textChanged but not textEdited here, so textDidChange and the timer stay quiet.
void SearchBar::setText(const std::string& text) { field_->setText(QString::fromStdString(text)); }
void SearchBar::setPlaceholder(const std::string& text) { field_->setPlaceholderText(QString::fromStdString(text)); }
void SearchBar::setDebounceMs(int ms) { debounce_->setInterval(ms); }

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !field_->text().isEmpty()) {
    // As the clear button does: an edit to nothing, so that what the text filters follows.
    field_->clear();
    // clear() does not emit textEdited, which textDidChange and the timer hang on.
    emit field_->textEdited(QString());
    // Taken here, the key leaves a surrounding sheet open; Escape in an empty field passes on and
    // can close it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace platform::ui
