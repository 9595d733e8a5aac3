#include "platform/ui/KeyboardConventions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

constexpr const char* kDerivedName = "platform.ui.derivedAccessibleName";

QString plainText(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

QString withoutMnemonic(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// The label that stands next to `widget` in its parent's layout (after it, or before it).
QLabel* labelBeside(const QWidget* widget, bool after) {
  QWidget* parent = widget->parentWidget();
  if (!parent) return nullptr;
  // Row layouts nest: look in every layout of the parent for the one holding the widget.
  std::function<QLabel*(QLayout*)> search = [&](QLayout* layout) -> QLabel* {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (item->widget() == widget) {
        for (int j = after ? i + 1 : i - 1; j >= 0 && j < layout->count(); j += after ? 1 : -1) {
          QWidget* w = layout->itemAt(j)->widget();
          if (!w) continue;
          if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) return label;
          return nullptr;
        }
        return nullptr;
      }
      if (QLabel* found = search(item->layout())) return found;
    }
    return nullptr;
  };
  return search(parent->layout());
}

// A form's field whose title is a row of its own just above it (a section's
// header): the first text that row shows, looking at most three rows up.
QString titleOfRowsAbove(const QWidget* w) {
  const CollectionViewCell* cell = nullptr;
  for (const QWidget* p = w; p && !cell; p = p->parentWidget()) cell = qobject_cast<const CollectionViewCell*>(p);
  if (!cell || !cell->parentWidget()) return {};
  auto* list = qobject_cast<CollectionView*>(cell->parentWidget()->parentWidget());
  if (!list) return {};
  const std::vector<IndexPath> shown = list->indexPathsForVisibleItems();
  auto at = std::find_if(shown.begin(), shown.end(), [&](IndexPath p) { return list->cellForItem(p) == cell; });
  if (at == shown.end()) return {};
  for (int up = 1; up <= 3 && at - up >= shown.begin(); ++up) {
    CollectionViewCell* above = list->cellForItem(*(at - up));
    if (!above) break;
    for (auto* label : above->findChildren<QLabel*>())
      if (label->isVisibleTo(above) && !label->text().trimmed().isEmpty())
        return withoutMnemonic(plainText(label->text())).remove(QLatin1Char('*')).simplified();
  }
  return {};
}

bool isTextInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

CollectionView* listOf(const QWidget* cell) {
  QWidget* viewport = cell->parentWidget();
  return viewport ? qobject_cast<CollectionView*>(viewport->parentWidget()) : nullptr;
}

// A cell of a collection is a list item, named by what it shows. The list's current
// row is its focused item while the list has the keyboard, as an item view's current item.
class CellAccessible : public QAccessibleWidget {
 public:
  explicit CellAccessible(QWidget* cell) : QAccessibleWidget(cell, QAccessible::ListItem) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
    QStringList parts;
    // An image is read by its name (a flag by its language), as a screen reader reads it on its own.
    for (auto* label : widget()->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(widget())) continue;
      if (!label->text().isEmpty())
        parts << plainText(label->text());
      else if (!label->accessibleName().isEmpty())
        parts << label->accessibleName();
    }
    return parts.join(QLatin1Char(' ')).simplified().left(300);
  }
  // A row that shows nothing to read (a spacer, a separator, a row of fields) is no item of its own.
  QAccessible::Role role() const override {
    return text(QAccessible::Name).isEmpty() ? QAccessible::Client : QAccessible::ListItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const auto* cell = static_cast<const CollectionViewCell*>(widget());
    if (const auto tick = cell->tick()) {
      s.checkable = true;
      s.checked = *tick;
    }
    CollectionView* list = listOf(cell);
    if (!list) return s;
    s.focusable = true;
    if (list->hasFocus() && list->currentCell() == cell) s.focused = true;
    if (list->allowsSelection) {
      s.selectable = true;
      s.selected = cell->isSelected();
      if (list->allowsMultipleSelection) {
        s.multiSelectable = true;
        if (list->togglesOnClick) {
          s.checkable = true;
          s.checked = cell->isSelected();
        }
      }
    }
    return s;
  }
  QAccessibleInterface* parent() const override {
    if (CollectionView* list = listOf(widget())) return QAccessible::queryAccessibleInterface(list);
    return QAccessibleWidget::parent();
  }
};

// The title a screen shows above its content: its navigation title, else the text
// of its title view.
QString shownTitleOf(ViewController* screen) {
  if (!screen) return {};
  if (!screen->navigationItem().title().empty()) return QString::fromStdString(screen->navigationItem().title());
  if (QWidget* view = screen->navigationItem().titleView()) {
    if (auto* label = qobject_cast<QLabel*>(view); label && !label->text().isEmpty())
      return withoutMnemonic(plainText(label->text())).simplified();
    for (auto* label : view->findChildren<QLabel*>())
      if (!label->text().trimmed().isEmpty()) return withoutMnemonic(plainText(label->text())).simplified();
  }
  return QString::fromStdString(screen->title());
}

// The text of the label shown just above `widget` in its parent's layout (a screen's
// heading over its list), passing over what is hidden between them.
QString headingAbove(const QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  QLayout* layout = parent ? parent->layout() : nullptr;
  if (!layout) return {};
  const int at = layout->indexOf(const_cast<QWidget*>(widget));
  for (int i = at - 1; i >= 0; --i) {
    QWidget* w = layout->itemAt(i)->widget();
    if (!w || !w->isVisibleTo(parent)) continue;
    auto* label = qobject_cast<QLabel*>(w);
    return label ? withoutMnemonic(plainText(label->text())).simplified() : QString();
  }
  return {};
}

// A collection is a list whose children are its shown rows (with the headers and
// footers between them) in the order they stand, not the scroll area's viewport;
// its focused child is the current row. It is named by what its screen gives it,
// else by the title of the screen it makes up, else by the heading shown above it.
class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(CollectionView* list) : QAccessibleWidget(list, QAccessible::List) {}
  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t != QAccessible::Name || !text.isEmpty()) return text;
    text = shownTitleOf(ViewController::owning(widget()));
    return text.isEmpty() ? headingAbove(widget()) : text;
  }
  int childCount() const override { return int(children().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto kids = children();
    return index >= 0 && index < int(kids.size()) ? QAccessible::queryAccessibleInterface(kids[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const auto kids = children();
    auto at = std::find(kids.begin(), kids.end(), child->object());
    return at == kids.end() ? -1 : int(at - kids.begin());
  }
  QAccessibleInterface* focusChild() const override {
    auto* list = static_cast<CollectionView*>(widget());
    if (list->hasFocus())
      if (CollectionViewCell* cell = list->currentCell()) return QAccessible::queryAccessibleInterface(cell);
    return QAccessibleWidget::focusChild();
  }

 private:
  std::vector<QWidget*> children() const {
    auto* list = static_cast<CollectionView*>(widget());
    std::vector<QWidget*> rows;
    for (QObject* o : list->viewport()->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->isVisible() && w->objectName() != QLatin1String("currentFrame")) rows.push_back(w);
    }
    std::stable_sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) {
      return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    for (QObject* o : list->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w != list->viewport() && w->isVisible()) rows.push_back(w);
    }
    return rows;
  }
};

QAccessibleInterface* collectionAccessible(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (object->property("tavrine.tapTarget").toBool()) return nullptr;  // a button of its own
  if (qobject_cast<CollectionViewCell*>(object)) return new CellAccessible(static_cast<QWidget*>(object));
  if (auto* list = qobject_cast<CollectionView*>(object)) return new ListAccessible(list);
  return nullptr;
}

// The name last derived is kept beside it: a name its owner sets later (a reused row's
// button named for its new record) differs from it and is the owner's from then on.
void nameIfUnnamed(QWidget* w) {
  const QString current = w->accessibleName();
  const bool derived = !current.isEmpty() && w->property(kDerivedName).toString() == current;
  if (!derived && !current.isEmpty()) {
    w->setProperty(kDerivedName, QVariant());
    return;
  }
  const QString name = derivedAccessibleName(w);
  w->setProperty(kDerivedName, name.isEmpty() ? QVariant() : QVariant(name));
  if (current != name) w->setAccessibleName(name);
}

// A list view taking the focus is told after its current row, so a screen reader would
// speak the list last and not the row the keys act on: the row is told again once the
// focus has settled.
void tellCurrentRowAfterFocus(QListView* view) {
  QPointer<QListView> guard(view);
  QMetaObject::invokeMethod(
      view,
      [guard] {
        if (!guard || !guard->hasFocus() || !QAccessible::isActive()) return;
        const QModelIndex current = guard->currentIndex();
        QAccessibleInterface* list = current.isValid() ? QAccessible::queryAccessibleInterface(guard.data()) : nullptr;
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        QAccessibleInterface* row = table ? table->cellAt(current.row(), 0) : nullptr;
        if (!row || !row->isValid()) return;
        QAccessibleEvent told(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
      },
      Qt::QueuedConnection);
}

// Keys typed while a screen change has left the focus on a control hidden with the screen
// that went (Next pressed, then a key at once): Qt gives them to that control, where they
// vanish. They are held, in order, until a shown control has the focus (the new screen's
// first one, placed a moment later), and given to it; after a few seconds with none, they
// go where Qt sent them.
class HeldKeys final : public QObject {
 public:
  HeldKeys() {
    poll_.setInterval(10);
    connect(&poll_, &QTimer::timeout, this, [this] { flush(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
      left_ = old;
      if (!held_.empty()) QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    });
  }

  // Whether `key`, on its way to `receiver`, is held.
  bool hold(QObject* receiver, QKeyEvent* key) {
    if (key == giving_ || !receiver->isWidgetType()) return false;
    auto* to = static_cast<QWidget*>(receiver);
    // The focus, or what had it until the new screen's first control took it as the key came.
    const bool leftBehind = !to->isVisible() && to->window()->isVisible() &&
                            (to == QApplication::focusWidget() || to == left_.data());
    if (key->type() == QEvent::KeyRelease) {
      // The release of a key that acted before the change (Return on Next) has nothing to do.
      if (pressed_.erase(key->key()) == 0) return false;
    } else {
      if (!leftBehind && held_.empty()) return false;
      // A Tab from the control that went brings the keyboard to the new screen's first
      // control, as the screen places it anyway; after held keys it moves on from theirs.
      if (held_.empty() && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) return false;
      pressed_.insert(key->key());
    }
    keep(receiver, key, key->type());
    return true;
  }

 private:
  void keep(QObject* receiver, QKeyEvent* key, QEvent::Type type) {
    if (held_.empty()) since_.start();
    held_.push_back({QPointer<QObject>(receiver),
                     std::make_unique<QKeyEvent>(type, key->key(), key->modifiers(), key->nativeScanCode(),
                                                 key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                                 key->isAutoRepeat(), key->count())});
    if (!poll_.isActive()) poll_.start();
    // As soon as this key's journey is over: the new screen's first control may have taken
    // the focus on its way.
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
  }

  static QWidget* shownFocus() {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->isVisible() && focus->isEnabled() ? focus : nullptr;
  }

  // One key at a time, each to the focus of its moment: a held Return may change the
  // screen again, and the keys after it wait for the next one.
  void flush() {
    while (!held_.empty()) {
      QWidget* focus = shownFocus();
      const bool late = since_.elapsed() > kHoldMs;
      if (!focus && !late) return;
      Held next = std::move(held_.front());
      held_.pop_front();
      QObject* to = focus ? static_cast<QObject*>(focus) : next.receiver.data();
      if (to) {
        QKeyEvent* before = std::exchange(giving_, next.event.get());
        QCoreApplication::sendEvent(to, next.event.get());
        giving_ = before;
      }
      since_.start();
    }
    poll_.stop();
    pressed_.clear();
  }

  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QKeyEvent> event;
  };
  static constexpr qint64 kHoldMs = 3000;
  std::deque<Held> held_;
  QKeyEvent* giving_ = nullptr;  // the held key being given on now
  QPointer<QWidget> left_;       // the control the focus last left
  std::multiset<int> pressed_;  // keys whose press is held, or was given on
  QTimer poll_;
  QElapsedTimer since_;
};

// A control that has the keyboard and is hidden or disabled while its screen stays: Qt
// moves the keyboard to the next control when there is one at that moment, else leaves it
// on the control that went (or on none), where every key is lost. The screen's next control
// in the Tab chain takes it instead, as soon as one shows. A whole screen that goes is
// left to the screen that comes, which places the keyboard itself.
class KeyboardRescue final : public QObject {
 public:
  KeyboardRescue() {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (now) {
        stranded_ = nullptr;
        return;
      }
      if (old && (!old->isEnabled() || old->isHidden())) later(old);
    });
  }

  void hidden(QWidget* w) {
    if (w == QApplication::focusWidget() && w->isHidden()) later(w);
  }
  // Another control shows: the stranded keyboard may go to it now.
  void shown(QWidget* w) {
    if (stranded_ && w->window() == stranded_->window()) later(stranded_);
  }

 private:
  void later(QWidget* w) {
    QPointer<QWidget> left(w);
    QTimer::singleShot(0, this, [this, left] { rescue(left); });
  }

  static bool takesTab(QWidget* w, const QWidget* window) {
    return w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
  }

  void rescue(const QPointer<QWidget>& left) {
    if (!left) return;
    QWidget* window = left->window();
    if (!window->isVisible()) return;
    QWidget* now = QApplication::focusWidget();
    if (now && now != left && now->isVisible() && now->isEnabled()) return;  // placed meanwhile
    if (!now && QApplication::activeWindow() != window) return;
    if (left->isVisible() && left->isEnabled()) return;
    // Only the control went: its screen (every widget around it) still shows.
    for (QWidget* p = left->parentWidget(); p && p != window; p = p->parentWidget()) {
      if (!p->isVisible() || !p->isEnabled()) return;
      if (qobject_cast<QToolBar*>(p)) return;  // the window's toolbar places its own
    }
    int steps = 0;
    for (QWidget* w = left->nextInFocusChain(); w && w != left && ++steps < 5000; w = w->nextInFocusChain()) {
      if (!takesTab(w, window)) continue;
      stranded_ = nullptr;
      w->setFocus(Qt::TabFocusReason);
      // Ringed as a Tab's focus is: the keyboard moved it.
      window->setAttribute(Qt::WA_KeyboardFocusChange);
      w->update();
      return;
    }
    stranded_ = left;
  }

  QPointer<QWidget> stranded_;  // the control the keyboard was left on while no other could take it
};

class KeyboardConventions final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        byKeys_ = true;
        if (held_.hold(watched, static_cast<QKeyEvent*>(event))) return true;
        return returnPressesButton(watched, static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress: byKeys_ = false; return false;
      case QEvent::KeyRelease: return held_.hold(watched, static_cast<QKeyEvent*>(event));
      case QEvent::Hide:
        if (watched->isWidgetType()) rescue_.hidden(static_cast<QWidget*>(watched));
        return false;
      case QEvent::FocusIn:
        if (auto* view = qobject_cast<QListView*>(watched)) tellCurrentRowAfterFocus(view);
        return false;
      case QEvent::Polish:
      case QEvent::Show:
      case QEvent::ToolTipChange:
        if (watched->isWidgetType()) {
          auto* w = static_cast<QWidget*>(watched);
          if (event->type() == QEvent::Show) {
            rescue_.shown(w);
            if (auto* menu = qobject_cast<QMenu*>(w); menu && byKeys_) focusFirstItem(menu);
          }
          if (qobject_cast<QAbstractButton*>(w) || isTextInput(w)) nameIfUnnamed(w);
        }
        return false;
      default: return false;
    }
  }

 private:
  // Return presses the focused button, as Space does, wherever it is (a screen,
  // a sheet, the window's toolbar); the form's default button only takes a
  // Return that no button has.
  static bool returnPressesButton(QObject* watched, QKeyEvent* key) {
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return false;
    if (button->property(kLeavesReturnToForm).toBool()) return false;
    if (!button->isEnabled() || !button->isVisible()) return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
  }

  // A menu opened by a key (a button's menu by Space) starts on its first item, heard:
  // Qt opens it with nothing chosen, and a screen reader says nothing.
  static void focusFirstItem(QMenu* menu) {
    QPointer<QMenu> shown(menu);
    QTimer::singleShot(0, menu, [shown] {
      if (!shown || !shown->isVisible() || shown->activeAction()) return;
      for (QAction* action : shown->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
          shown->setActiveAction(action);
          return;
        }
    });
  }

  HeldKeys held_;
  KeyboardRescue rescue_;
  bool byKeys_ = false;  // whether the last press was a key's, not the mouse's
};

}  // namespace

QString derivedAccessibleName(const QWidget* w) {
  if (!w) return {};
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (!button->text().isEmpty()) return {};  // its own text names it
    if (!button->toolTip().isEmpty()) return plainText(button->toolTip()).simplified();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
      if (QLabel* label = labelBeside(w, true)) return withoutMnemonic(plainText(label->text())).simplified();
    // The clear button a line edit shows.
    if (qobject_cast<const QLineEdit*>(w->parentWidget())) return QStringLiteral("Clear");
    return {};
  }
  QString placeholder;
  if (auto* line = qobject_cast<const QLineEdit*>(w)) placeholder = line->placeholderText();
  else if (auto* text = qobject_cast<const QTextEdit*>(w)) placeholder = text->placeholderText();
  else if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) placeholder = plain->placeholderText();
  else return {};
  if (QLabel* label = labelBeside(w, false)) return withoutMnemonic(plainText(label->text())).simplified();
  if (!placeholder.trimmed().isEmpty()) return placeholder.simplified();
  return titleOfRowsAbove(w);
}

void installKeyboardConventions() {
  if (!qApp) return;
  static QPointer<QObject> installed;
  if (installed) return;
  installed = new KeyboardConventions;
  installed->setParent(qApp);
  qApp->installEventFilter(installed);
  QAccessible::installFactory(collectionAccessible);
  guardSecretText();
}

}  // namespace platform::ui
