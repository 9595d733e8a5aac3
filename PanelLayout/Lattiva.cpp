#include "PanelLayout/Lattiva.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenHolder.h"

namespace tavrine::panels {

namespace {
Qt::CursorShape shape(Cursor c) {
  switch (c) {
    case Cursor::arrow: return Qt::ArrowCursor;
    case Cursor::resizeLeftRight:
    case Cursor::resizeLeft:
    case Cursor::resizeRight: return Qt::SplitHCursor;
    case Cursor::resizeUpDown:
    case Cursor::resizeUp:
    case Cursor::resizeDown: return Qt::SplitVCursor;
  }
  return Qt::ArrowCursor;
}
QRect toQRect(const Rect& r) {
  return QRect(int(r.x + 0.5), int(r.y + 0.5), int(r.width + 0.5), int(r.height + 0.5));
}
}  // namespace

// A transparent strip over the gap beside a panel; dragging it resizes the panel.
class Lattiva::Divider : public QWidget {
 public:
  Divider(Lattiva* owner, Panel panel) : QWidget(owner), owner_(owner), panel_(std::move(panel)) {
    setMouseTracking(true);
    setCursor(shape(owner_->model_.hover(true)));
  }

 protected:
  void enterEvent(QEnterEvent*) override { paintHover(true); }
  void leaveEvent(QEvent*) override { paintHover(false); }
  void mousePressEvent(QMouseEvent* e) override {
    start_ = mapToParent(e->position());
    dragging_ = true;
    owner_->model_.drag(panel_, DragState::began, 0, 0);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    auto d = mapToParent(e->position()) - start_;
    setCursor(shape(owner_->model_.drag(panel_, DragState::changed, d.x(), d.y())));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    dragging_ = false;
    auto d = mapToParent(e->position()) - start_;
    owner_->model_.drag(panel_, DragState::ended, d.x(), d.y());
    setCursor(shape(owner_->model_.hover(true)));
  }

 private:
  void paintHover(bool on) {
    auto color = owner_->model_.configuration().panelDividerHoverColor;
    if (!color) return;
    setAutoFillBackground(on);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(color->r, color->g, color->b, color->a));
    setPalette(p);
  }

  Lattiva* owner_;
  Panel panel_;
  QPointF start_;
  bool dragging_ = false;
};

Lattiva::Lattiva(QWidget* parent) : QWidget(parent) {
  // The gaps between panels show the background as separator lines.
  setAutoFillBackground(true);
  model_.onChange([this] { render(); });
  // Which panel has the keyboard, and the control it came from, as the user moves it: a
  // panel's screen may drop its view (and the focus with it) before the panel goes.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget* old, QWidget* now) { focusMoved(old, now); });
}

void Lattiva::focusMoved(QWidget* old, QWidget* now) {
  // The focus Qt moves on as a slot is hidden is none of the user's doing.
  if (settling_ || !now || now->window() != window()) return;
  std::optional<Panel> into;
  for (const auto& [p, slot] : slots_)
    if (slot->isVisible() && slot->isAncestorOf(now)) into = p;
  if (!into) {
    // Taken out of the panels by the user (to the window's toolbar, say), the keyboard stays
    // there as a panel goes; moved on by Qt from a control that went, it still comes back.
    if (isAncestorOf(now) || (old && old->isVisible() && old->isEnabled())) focusHolder_.reset();
    return;
  }
  if (old && isAncestorOf(old) && !slots_[*into]->isAncestorOf(old)) openers_[*into] = old;
  focusHolder_ = into;
}

Lattiva::~Lattiva() {
  // The focus moves on as the children go, after this object's members are gone.
  disconnect(focusWatch_);
  // The navigation controllers' views belong to them, not to the slots.
  for (auto& [p, nav] : model_.viewControllers())
    if (nav->isViewLoaded()) nav->view()->setParent(nullptr);
}

void Lattiva::setEmptyStateView(QWidget* view) {
  delete empty_;
  empty_ = view;
  if (view) view->setParent(this);
  auto c = model_.configuration();
  c.hasEmptyStateView = view != nullptr;
  model_.setConfiguration(c);
  render();
}

QWidget* Lattiva::slotWidget(const Panel& p) const {
  auto it = slots_.find(p);
  return it == slots_.end() ? nullptr : it->second;
}

QWidget* Lattiva::dividerWidget(const Panel& p) const {
  auto it = dividers_.find(p);
  return it == dividers_.end() ? nullptr : it->second;
}

void Lattiva::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!model_.isAttachedToWindow()) model_.load(width(), height());
  // A desktop window is regular both ways, whatever its size.
  model_.traitCollectionDidChange(SizeClass::regular, SizeClass::regular);
}

void Lattiva::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (model_.isAttachedToWindow()) model_.setRootSize(width(), height());
}

std::optional<Panel> Lattiva::panelHoldingFocus() const {
  QWidget* focus = window()->focusWidget();
  if (!focus) return std::nullopt;
  for (const auto& [p, slot] : slots_)
    if (slot->isVisible() && slot->isAncestorOf(focus)) return p;
  return std::nullopt;
}

void Lattiva::returnFocusIfItsPanelWent() {
  if (!focusHolder_) return;
  auto it = slots_.find(*focusHolder_);
  if (it != slots_.end() && !it->second->isHidden()) return;
  const Panel gone = *std::exchange(focusHolder_, std::nullopt);
  QPointer<QWidget> opener = openers_[gone];
  openers_.erase(gone);
  if (opener && opener->isVisible() && opener->isEnabled() && opener->window() == window() &&
      (opener->focusPolicy() & Qt::TabFocus)) {
    opener->setFocus(Qt::OtherFocusReason);
    return;
  }
  // No opener left: the first control of the centre panel, else of the first one shown.
  QWidget* within = nullptr;
  for (const auto& [p, slot] : slots_)
    if (!slot->isHidden() && (!within || p.index == 0)) within = slot;
  if (!within) return;
  for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
    if (!within->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void Lattiva::render() {
  if (!model_.isAttachedToWindow()) return;
  // The control that has the keyboard as a panel comes is where it goes back when the panel goes.
  const std::optional<Panel> holder = panelHoldingFocus();
  if (holder) focusHolder_ = holder;
  QWidget* focus = window()->focusWidget();
  {
    const auto coming = model_.panelFrames();
    for (const auto& [p, r] : coming) {
      auto it = slots_.find(p);
      const bool shown = it != slots_.end() && !it->second->isHidden();
      if (!shown && focus && isAncestorOf(focus) && !(holder && *holder == p)) openers_[p] = focus;
    }
  }
  settling_ = true;
  const auto settled = qScopeGuard([this] { settling_ = false; });
  const auto moving = model_.takeAnimatedPanels();
  // A new state: any running animation gives way, from where the slots are now.
  if (animation_) animation_->stop();
  // The screens of the panels that were moving follow their slots again.
  for (const auto& [slot, content] : std::exchange(unlaid_, {}))
    if (slot && content && content->parentWidget() == slot && slot->layout() && slot->layout()->indexOf(content) < 0)
      slot->layout()->addWidget(content);
  const auto& navs = model_.viewControllers();
  auto frames = model_.panelFrames();
  QPalette pal = palette();
  const auto& cfg = model_.configuration();
  QColor sep = cfg.panelDividerColor ? QColor(cfg.panelDividerColor->r, cfg.panelDividerColor->g,
                                              cfg.panelDividerColor->b, cfg.panelDividerColor->a)
                                     : palette().color(QPalette::Mid);
  pal.setColor(QPalette::Window, frames.empty() ? palette().color(QPalette::Base) : sep);
  setPalette(pal);
  for (const auto& p : model_.slotList()) {
    auto*& slot = slots_[p];
    if (!slot) {
      slot = new platform::ui::ScreenHolder(this);
      slot->setAutoFillBackground(true);
      slot->setBackgroundRole(QPalette::Window);
      QPalette sp = slot->palette();
      sp.setColor(QPalette::Window, QWidget::palette().color(QPalette::Base));
      slot->setPalette(sp);
      auto* lay = new QVBoxLayout(slot);
      lay->setContentsMargins(0, 0, 0, 0);
      slot->hide();
    }
    auto nav = navs.find(p);
    QWidget* content = nav == navs.end() ? nullptr : nav->second->view();
    auto* lay = slot->layout();
    // Take out whatever the slot showed when its panel's content changed.
    for (int i = lay->count() - 1; i >= 0; --i) {
      QWidget* w = lay->itemAt(i)->widget();
      if (w != content) {
        lay->removeWidget(w);
        if (w) {
          w->hide();
          platform::ui::releaseView(w, content);
        }
      }
    }
    if (content && content->parentWidget() != slot) {
      lay->addWidget(content);
      content->show();
    }
  }
  if (!moving.empty() && isVisible() && cfg.panelTransitionDuration > 0) {
    animate(moving);
  } else {
    for (const auto& [p, slot] : slots_) {
      auto f = frames.find(p);
      slot->setVisible(f != frames.end());
      if (f != frames.end()) slot->setGeometry(toQRect(f->second));
    }
    auto dframes = model_.dividerFrames();
    for (auto it = dividers_.begin(); it != dividers_.end();) {
      if (!dframes.count(it->first)) {
        delete it->second;
        it = dividers_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [p, r] : dframes) {
      auto*& d = dividers_[p];
      if (!d) d = new Divider(this, p);
      d->setGeometry(toQRect(r));
      d->show();
      d->raise();
    }
  }
  returnFocusIfItsPanelWent();
  if (empty_) {
    empty_->setVisible(frames.empty());
    const QSize hint = empty_->sizeHint().boundedTo(size());
    const int centreY = int(emptyStateCenterY(cfg.emptyViewVerticalAdjustment, height()));
    empty_->setGeometry((width() - hint.width()) / 2, centreY - hint.height() / 2, hint.width(), hint.height());
  }
}

namespace {
// Where a panel's screen of `full` size stands in its slot folded to `shown`: from the slot's
// start, or, for a panel folded towards its start, with its far end at the slot's end.
QRect folded(const QSize& shown, const QSize& full, bool fromTheEnd) {
  if (!fromTheEnd) return QRect(QPoint(0, 0), full);
  return QRect(QPoint(shown.width() - full.width(), shown.height() - full.height()), full);
}
}  // namespace

void Lattiva::animate(const std::vector<Panel>& moving) {
  const auto& cfg = model_.configuration();
  const bool single = cfg.panelMode == PanelMode::single;
  const bool horizontal = cfg.orientation == PanelOrientation::horizontal;
  // Where a panel comes from or goes to: folded against its outer edge, or in
  // single mode slid off the side.
  auto away = [&](const QRect& r, const Panel& p) {
    if (single) return horizontal ? r.translated(width(), 0) : r.translated(0, height());
    if (horizontal) return p.index < 0 ? QRect(r.left(), r.top(), 0, r.height()) : QRect(r.right() + 1, r.top(), 0, r.height());
    return p.index < 0 ? QRect(r.left(), r.top(), r.width(), 0) : QRect(r.left(), r.bottom() + 1, r.width(), 0);
  };
  struct Move {
    QPointer<QWidget> slot;
    QRect from, to;
    bool hideAtEnd = false;
    // A panel coming or going keeps its screen at its full size, the slot showing the part
    // of it the fold leaves in view: a list is laid out once, its first frame as it stays.
    QPointer<QWidget> content;
    QSize full;
    bool fromTheEnd = false;  // folded towards its start (a leading panel): its far end shows
  };
  auto moves = std::make_shared<std::vector<Move>>();
  const auto frames = model_.panelFrames();
  for (const auto& [p, slot] : slots_) {
    const bool flagged = std::find(moving.begin(), moving.end(), p) != moving.end();
    const bool was = !slot->isHidden();
    auto f = frames.find(p);
    Move m{slot, {}, {}, false, {}, {}, false};
    if (f != frames.end()) {
      m.to = toQRect(f->second);
      m.from = was ? slot->geometry() : (flagged ? away(m.to, p) : m.to);
      if (flagged && !was && !single) m.full = m.to.size();
    } else if (was && flagged) {
      m.from = slot->geometry();
      // Leaving single mode's stage to the other side than the newcomer enters from.
      m.to = single ? m.from.translated(horizontal ? -width() : 0, horizontal ? 0 : -height()) : away(m.from, p);
      m.hideAtEnd = true;
      if (!single) m.full = m.from.size();
    } else {
      slot->hide();
      continue;
    }
    if (m.full.isValid() && slot->layout() && slot->layout()->count() > 0)
      if ((m.content = slot->layout()->itemAt(0)->widget())) {
        m.fromTheEnd = p.index < 0;
        slot->layout()->removeWidget(m.content);
        unlaid_.emplace_back(slot, m.content);
      }
    slot->setGeometry(m.from);
    if (m.content) m.content->setGeometry(folded(m.from.size(), m.full, m.fromTheEnd));
    slot->show();
    moves->push_back(m);
  }
  // The dividers come back at the panels' new edges when the move is over.
  for (auto& [p, d] : dividers_) d->hide();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(int(cfg.panelTransitionDuration * 1000));
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(animation, &QVariantAnimation::valueChanged, this, [moves](const QVariant& value) {
    const double t = value.toDouble();
    auto mix = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    for (const auto& m : *moves) {
      if (!m.slot) continue;
      const QRect now(mix(m.from.x(), m.to.x()), mix(m.from.y(), m.to.y()), mix(m.from.width(), m.to.width()),
                      mix(m.from.height(), m.to.height()));
      m.slot->setGeometry(now);
      if (m.content) m.content->setGeometry(folded(now.size(), m.full, m.fromTheEnd));
    }
  });
  QObject::connect(animation, &QAbstractAnimation::finished, this, [this, moves] {
    settling_ = true;
    for (const auto& m : *moves)
      if (m.slot && m.hideAtEnd) m.slot->hide();
    returnFocusIfItsPanelWent();
    settling_ = false;
    render();  // the exact frames and the dividers of the end state
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tavrine::panels
