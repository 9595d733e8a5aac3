#include "platform/ui/ViewController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "platform/ui/CollectionView.h"
#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ReadablePalette.h"
#include "platform/ui/ScreenHolder.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

namespace platform::ui {

namespace {
constexpr const char* kControllerProperty = "platform.ui.controller";

// Keeps a child widget (its parent) covering the widget it filters.
class FollowParentSize final : public QObject {
 public:
  explicit FollowParentSize(QWidget* child) : QObject(child), child_(child) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == child_->parentWidget())
      child_->setGeometry(child_->parentWidget()->rect());
    return false;
  }

 private:
  QWidget* child_;
};

KeyPress toKeyPress(const QKeyEvent& e) {
  KeyPress p;
  switch (e.key()) {
    case Qt::Key_Escape: p.key = KeyPress::Key::escape; break;
    case Qt::Key_Return: p.key = KeyPress::Key::returnKey; break;
    case Qt::Key_Enter: p.key = KeyPress::Key::enter; break;
    case Qt::Key_Tab: p.key = KeyPress::Key::tab; break;
    case Qt::Key_Backspace: p.key = KeyPress::Key::backspace; break;
    case Qt::Key_Delete: p.key = KeyPress::Key::deleteKey; break;
    case Qt::Key_Up: p.key = KeyPress::Key::up; break;
    case Qt::Key_Down: p.key = KeyPress::Key::down; break;
    case Qt::Key_Left: p.key = KeyPress::Key::left; break;
    case Qt::Key_Right: p.key = KeyPress::Key::right; break;
    case Qt::Key_Space: p.key = KeyPress::Key::space; break;
    default: break;
  }
  p.characters = e.text().toStdString();
  p.shift = e.modifiers() & Qt::ShiftModifier;
  p.control = e.modifiers() & Qt::ControlModifier;
  p.alt = e.modifiers() & Qt::AltModifier;
  p.meta = e.modifiers() & Qt::MetaModifier;
  return p;
}

QSize sheetSizeWanted(PresentationStyle style, QWidget* over, QSize preferred) {
  if (style == PresentationStyle::formSheet) return preferred.isValid() ? preferred : QSize(540, 620);
  QSize base = over ? over->size() : QSize(1024, 768);
  if (style == PresentationStyle::fullScreen) return base;
  if (preferred.isValid()) return preferred;
  return QSize(std::max(480, base.width() * 4 / 5), std::max(360, base.height() * 4 / 5));
}

// A sheet fits in the window it belongs to, a little in from its edges; only a
// window of its own may be larger.
QSize defaultSheetSize(PresentationStyle style, QWidget* over, QSize preferred) {
  const QSize wanted = sheetSizeWanted(style, over, preferred);
  if (!over || style == PresentationStyle::newWindow || style == PresentationStyle::fullScreen) return wanted;
  constexpr int kInset = 16;
  const QSize room = (over->size() - QSize(2 * kInset, 2 * kInset)).expandedTo(QSize(240, 180));
  return wanted.boundedTo(room);
}

// Under its anchor, or above it when there is no room below, and wholly inside
// the window it belongs to (the screen when the window is too small), a few
// pixels in from the edge so that its frame shows.
void placePopover(QWidget& popover, QSize size, QWidget* over, QWidget* source, QRect anchor) {
  // The layout would grow the window to the content's minimum when shown; it is placed at that size.
  size = size.expandedTo(popover.minimumSizeHint());
  const QPoint at = source ? source->mapToGlobal(anchor.bottomLeft() + QPoint(0, 1)) : QPoint(100, 100);
  QRect placed(at, size);
  QRect bounds = over ? QRect(over->mapToGlobal(QPoint(0, 0)), over->size()) : QRect();
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  constexpr int kInset = 4;
  if (bounds.isEmpty() || bounds.width() < size.width() || bounds.height() < size.height()) bounds = room;
  if (bounds.width() >= size.width() + 2 * kInset && bounds.height() >= size.height() + 2 * kInset)
    bounds.adjust(kInset, kInset, -kInset, -kInset);
  if (!bounds.isEmpty()) {
    if (placed.bottom() > bounds.bottom() && source)
      placed.moveBottom(source->mapToGlobal(anchor.topLeft()).y() - 1);
    if (placed.right() > bounds.right()) placed.moveRight(bounds.right());
    if (placed.bottom() > bounds.bottom()) placed.moveBottom(bounds.bottom());
    if (placed.left() < bounds.left()) placed.moveLeft(bounds.left());
    if (placed.top() < bounds.top()) placed.moveTop(bounds.top());
  }
  popover.setGeometry(placed);
}

// Where the keyboard's focus goes back to once a presented screen is dismissed:
// the control that had it when the screen was presented (the one that opened it).
class ReturnFocus final : public QObject {
 public:
  ReturnFocus(QObject* host, QWidget* to) : QObject(host), to(to) { setObjectName(QStringLiteral("platform.ui.returnFocus")); }
  QPointer<QWidget> to;
};

// The control the focus came from, else the one its window keeps, else the presenter's
// first control, unless something has the focus already; the window under the sheet is
// asked to be the active one again (a window manager does so; without one, this does).
void placeFocusBack(QWidget* to, QWidget* presenter, QWidget* under) {
  QWidget* active = QApplication::activeWindow();
  if (under && under->isVisible() && (!active || !active->isVisible())) under->activateWindow();
  QWidget* now = QApplication::focusWidget();
  if (now && now->isVisible() && now->window() != under) return;  // another window took the keyboard
  if (now && now->isVisible() && now->window() == under && now != under) return;
  if (to && to->isVisible() && to->isEnabled()) {
    to->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!presenter || !presenter->isVisible()) return;
  // That control went or was disabled meanwhile: the one its window keeps in its place (the
  // screen may have chosen it), as the window itself would give it on its activation.
  if (QWidget* kept = under ? under->focusWidget() : nullptr;
      kept && kept != to && presenter->isAncestorOf(kept) && kept->isVisible() && kept->isEnabled()) {
    kept->setFocus(Qt::OtherFocusReason);
    return;
  }
  int steps = 0;
  for (QWidget* w = presenter->nextInFocusChain(); w && w != presenter && ++steps < 5000; w = w->nextInFocusChain())
    if (presenter->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// As the sheet goes, and again once its dismissal has settled. At once: the window under it
// keeps the control its keyboard goes to, so whenever the window's activation comes (at once,
// late, from a window manager) the keyboard lands there, and no later turn of the event loop
// (which a busy machine holds back) is waited for. Again: that control may have gone or been
// replaced meanwhile, or the screen under may have placed the focus itself.
void giveFocusBack(QPointer<QWidget> to, QPointer<QWidget> presenter) {
  QPointer<QWidget> under = to ? to->window() : presenter ? presenter->window() : nullptr;
  placeFocusBack(to, presenter, under);
  // While the window waits for its activation, the application's focus is on nothing: a control
  // the window keeps other than the one placed here was placed by the screen under (a pane that
  // closed on the answer gave its card the keyboard), and stays.
  QPointer<QWidget> placed = under ? under->focusWidget() : nullptr;
  QTimer::singleShot(0, qApp, [to, presenter, under, placed] {
    if (under && !under->isActiveWindow())
      if (QWidget* kept = under->focusWidget(); kept && kept != placed && kept->isVisible() && kept->isEnabled()) return;
    placeFocusBack(to, presenter, under);
  });
}

// A sheet's window as a screen reader meets it: a dialog (a window of its own: a frame), named
// by its title. A plain widget would be an unnamed filler.
constexpr const char* kHostRoleProperty = "platform.ui.hostRole";

QAccessibleInterface* hostAccessible(const QString&, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  const QVariant role = object->property(kHostRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

// The title of the screen a presented controller shows: a container's top screen's, else its own.
std::string shownScreenTitle(ViewController& controller) {
  if (auto* nav = dynamic_cast<NavigationController*>(&controller))
    if (ViewController* top = nav->topViewController())
      if (std::string title = shownScreenTitle(*top); !title.empty()) return title;
  if (!controller.title().empty()) return controller.title();
  return controller.navigationItem().title();
}

// Whether a screen or one inside it was left with a choice; the mark is used up.
bool takeChoiceMark(ViewController& controller) {
  bool marked = std::exchange(controller.leavesWithAChoice, false);
  for (const auto& child : controller.children()) marked = takeChoiceMark(*child) || marked;
  return marked;
}

// The list a control stands in (or the list itself), nearest first.
CollectionView* listHolding(QWidget* w) {
  for (; w && !w->isWindow(); w = w->parentWidget())
    if (auto* list = qobject_cast<CollectionView*>(w)) return list;
  return nullptr;
}

// How long a sheet left with a choice waits at most for its opener's list.
constexpr int kChoiceWaitMs = 400;

// While a sheet waits to close: keys and clicks in it act on nothing (a second Save would
// hand the presenter the choice again).
class ClosingSheet final : public QObject {
 public:
  explicit ClosingSheet(QWidget* host) : QObject(host), host_(host) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: {
        auto* w = qobject_cast<QWidget*>(watched);
        return w && host_ && (w == host_ || host_->isAncestorOf(w));
      }
      default: return false;
    }
  }

 private:
  QPointer<QWidget> host_;
};

}  // namespace

ViewController::ViewController() {
  installKeyboardConventions();
  installReadablePlaceholders();
}

ViewController::~ViewController() {
  delete view_.data();
  delete host_.data();
}

QWidget* ViewController::view() {
  if (view_) return view_;
  loadView();
  if (!view_) setView(new QWidget);
  viewDidLoad();
  return view_;
}

void ViewController::loadView() { setView(new QWidget); }

void ViewController::setView(QWidget* view) {
  if (view_ && view_ != view) view_->removeEventFilter(this);
  view_ = view;
  if (!view) return;
  view->setProperty(kControllerProperty, QVariant::fromValue<QObject*>(this));
  view->installEventFilter(this);
}

ViewController* ViewController::owning(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    QVariant v = w->property(kControllerProperty);
    if (v.isValid())
      if (auto* vc = qobject_cast<ViewController*>(v.value<QObject*>())) return vc;
  }
  return nullptr;
}

namespace {
std::function<void(ViewController&)>& screenChangeObserver() {
  static std::function<void(ViewController&)> observer;
  return observer;
}
void screenChanged(ViewController& vc) {
  if (auto& observer = screenChangeObserver()) observer(vc);
}
}  // namespace

void setScreenChangeObserver(std::function<void(ViewController&)> observer) {
  screenChangeObserver() = std::move(observer);
}

void ViewController::setTitle(std::string title) {
  const bool changed = title != title_;
  title_ = title;
  navigationItem_.setTitle(std::move(title));
  if (changed) {
    titleHostWindow();
    screenChanged(*this);
  }
}

void ViewController::titleHostWindow() {
  ViewController* root = this;
  while (root->parent_) root = root->parent_;
  QWidget* host = root->host_;
  if (!host || !host->isWindow() || !host->property(kHostRoleProperty).isValid()) return;
  host->setWindowTitle(Window::shownTitle(shownScreenTitle(*root)));
}

void ViewController::setEditing(bool editing, bool /*animated*/) { editing_ = editing; }

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::appeared || appearance_ == Appearance::appearing) return;
    view();
    appearance_ = Appearance::appearing;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::disappeared || appearance_ == Appearance::disappearing) return;
    appearance_ = Appearance::disappearing;
    viewWillDisappear(animated);
  }
  for (auto* c : appearanceChildren()) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::appearing) {
    appearance_ = Appearance::appeared;
    viewDidAppear(false);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    viewDidDisappear(false);
  } else {
    return;
  }
  for (auto* c : appearanceChildren()) c->endAppearanceTransition();
  screenChanged(*this);
}

void ViewController::addChild(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  child->removeFromParent();
  child->willMoveToParent(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParent() {
  ViewController* parent = parent_;
  if (!parent) return;
  auto keep = weak_from_this().lock();
  willMoveToParent(nullptr);
  std::erase_if(parent->children_, [this](const auto& c) { return c.get() == this; });
  parent_ = nullptr;
  didMoveToParent(nullptr);
}

std::vector<ViewController*> ViewController::appearanceChildren() const {
  std::vector<ViewController*> list;
  for (const auto& c : children_) list.push_back(c.get());
  return list;
}

NavigationController* ViewController::navigationController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
  return nullptr;
}

SplitViewController* ViewController::splitViewController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* split = dynamic_cast<SplitViewController*>(p)) return split;
  return nullptr;
}

Window* ViewController::window() const { return view_ ? Window::of(view_) : nullptr; }

void ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
  if (!controller || controller.get() == this) return;
  if (presented_) {  // like the platform: one presentation at a time, the top one presents
    presented_->present(std::move(controller), animated, std::move(completion));
    return;
  }
  presented_ = controller;
  controller->presenting_ = this;
  (void)takeChoiceMark(*controller);  // a mark left from an earlier time it was shown
  // The presenter's view is loaded if need be: a sheet without the window it
  // belongs to would open on its own at the corner of the screen.
  QWidget* over = view() ? view()->window() : nullptr;
  QWidget* content = controller->view();
  PresentationStyle style = controller->modalPresentationStyle;

  QWidget* host = nullptr;
  if (style == PresentationStyle::overCurrentContext && over) {
    host = new QWidget(over);
    host->setGeometry(over->rect());
    // It covers the window as the window is resized.
    over->installEventFilter(new FollowParentSize(host));
  } else {
    Qt::WindowFlags flags = Qt::Dialog;
    if (style == PresentationStyle::popover) flags = Qt::Popup;
    if (style == PresentationStyle::newWindow) flags = Qt::Window;
    if (style == PresentationStyle::popover) {
      // A frame of the style's own, so the popover's edge shows against what lies under it.
      auto* frame = new QFrame(over, flags);
      frame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
      host = frame;
    } else {
      host = new QWidget(style == PresentationStyle::newWindow ? nullptr : over, flags);
    }
    if (style != PresentationStyle::newWindow && style != PresentationStyle::popover)
      host->setWindowModality(Qt::WindowModal);
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    if (style != PresentationStyle::popover) {
      static const bool named = (QAccessible::installFactory(hostAccessible), true);
      (void)named;
      host->setProperty(kHostRoleProperty,
                        int(style == PresentationStyle::newWindow ? QAccessible::Window : QAccessible::Dialog));
      host->setWindowTitle(Window::shownTitle(shownScreenTitle(*controller)));
      host->resize(defaultSheetSize(style, over, controller->preferredContentSize));
    }
  }
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  if (auto* frame = qobject_cast<QFrame*>(host); frame && style == PresentationStyle::popover) {
    // The frame keeps its width as the widget's contents margins, around the content.
    const int edge = frame->frameWidth();
    QWidget* source = controller->popoverSourceView ? controller->popoverSourceView.data() : view_.data();
    const QRect anchor = controller->popoverSourceRect.isValid() ? controller->popoverSourceRect
                                                                 : (source ? source->rect() : QRect());
    QSize size = controller->preferredContentSize.isValid() ? controller->preferredContentSize
                                                            : content->sizeHint().expandedTo(QSize(200, 100));
    placePopover(*host, size + QSize(2 * edge, 2 * edge), over, source, anchor);
  }
  host->installEventFilter(controller.get());
  if (QWidget* focus = QApplication::focusWidget(); focus && over && focus->window() == over) new ReturnFocus(host, focus);
  controller->host_ = host;
  if (host->isWindow() && style != PresentationStyle::popover) {
    centreOver(host, over);
    holdFirstFocus(host);
  }

  if (style == PresentationStyle::popover && !host->focusWidget()) {
    // Keys go to a popup's focus widget, else to the popup itself, which acts on none: the
    // control the screen chose takes the focus, else its first one, as a menu's first entry does.
    QWidget* first = content->focusWidget();
    if (!first || !content->isAncestorOf(first)) {
      first = nullptr;
      for (QWidget* w = host->nextInFocusChain(); w && w != host && !first; w = w->nextInFocusChain())
        if (host->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) first = w;
    }
    if (first) first->setFocus(Qt::PopupFocusReason);
  }
  controller->beginAppearanceTransition(true, animated);
  host->show();
  host->raise();
  controller->endAppearanceTransition();
  if (completion) completion();
}

void ViewController::dismiss(bool /*animated*/, std::function<void()> completion) {
  if (presented_) {
    finishDismissal(std::move(completion));
  } else if (presenting_) {
    presenting_->finishDismissal(std::move(completion));
  } else if (completion) {
    completion();
  }
}

void ViewController::finishDismissal(std::function<void()> completion) {
  auto child = presented_;
  if (!child || child->dismissing_) return;
  if (child->presented_) child->finishDismissal({});
  child->dismissing_ = true;
  child->beginAppearanceTransition(false, true);
  QPointer<QWidget> host = child->host_;
  QPointer<QWidget> back;
  if (host) {
    host->removeEventFilter(child.get());
    for (QObject* c : host->children())
      if (auto* r = dynamic_cast<ReturnFocus*>(c)) back = r->to;
  }
  // The screen's view and its sheet go; the focus goes back to the window under a window.
  const auto takeDown = [child, host, back, presenter = QPointer<QWidget>(view_)] {
    // A sheet with the keyboard in it goes first, its window with it: its controls, let go of
    // after, would be told to a screen reader again.
    if (host && host->isWindow() && QApplication::focusWidget() && host->isAncestorOf(QApplication::focusWidget()))
      host->hide();
    if (child->view_) {
      child->view_->hide();
      child->view_->setParent(nullptr);
    }
    if (host) {
      const bool ownWindow = host->isWindow();
      host->hide();
      host->deleteLater();
      if (ownWindow) giveFocusBack(back, presenter);
    }
  };
  // A choice the presenter applies to the control that opened the sheet (an add card that
  // now reads "Add another"): the window under the sheet gets the keyboard back once that
  // control's list shows it. Given back before, the control would be told as it read.
  CollectionView* list = takeChoiceMark(*child) && host && host->property(kHostRoleProperty).isValid() &&
                                 child->modalPresentationStyle != PresentationStyle::newWindow
                             ? listHolding(back)
                             : nullptr;
  if (!list) {
    takeDown();
    child->host_ = nullptr;
    child->endAppearanceTransition();
    child->presenting_ = nullptr;
    child->dismissing_ = false;
    presented_.reset();
    if (completion) completion();
    return;
  }
  child->host_ = nullptr;
  child->presenting_ = nullptr;
  presented_.reset();
  auto* waiting = new ClosingSheet(host);
  auto pending = std::make_shared<std::function<void()>>([takeDown, child, completion] {
    takeDown();
    child->endAppearanceTransition();
    child->dismissing_ = false;
    if (completion) completion();
  });
  const auto closeOnce = [pending] {
    if (auto close = std::exchange(*pending, nullptr)) close();
  };
  // Once the rows' own work is done: the close hides windows and moves the focus.
  QObject::connect(list, &CollectionView::rowsRebuilt, waiting, [waiting, closeOnce] {
    QTimer::singleShot(0, waiting, closeOnce);
  });
  QTimer::singleShot(kChoiceWaitMs, waiting, closeOnce);
}

bool ViewController::pressesBegan(const KeyPress& /*press*/) { return false; }

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Close && !dismissing_) {
    // The user closed the window: the screen shown decides, as for Escape (a form with
    // unsaved changes asks); else it goes as when dismissed from code.
    event->ignore();
    if (!windowCloseRequested()) dismiss(true);
    return true;
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    if (pressesBegan(toKeyPress(*static_cast<QKeyEvent*>(event)))) {
      event->accept();
      return true;
    }
  }
  // An Escape no screen of the sheet took closes the sheet, as its title bar's
  // close button does; a window of its own stays.
  if (watched == host_ && event->type() == QEvent::KeyPress && !dismissing_ &&
      modalPresentationStyle != PresentationStyle::newWindow &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    dismiss(true);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace platform::ui
