/*
 * Shows a bubble with an arrow next to an anchor widget, holding plain text, rich text or a
 * widget. A factory method builds the tip unparented, and present puts it in a container, lays it
 * out and animates it in. Layout picks the side, the arrow's point and the frame; painting only
 * reads these, so it depends on layout having run. Resizes of the container and key presses arrive
 * through event filters, and a tap or key leads to dismissAnimated, after which the tip deletes
 * itself.
 */
#include "Tavrine/ui_kit/TavrineToolTip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVariantAnimation>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"

namespace tavrine {

namespace {
const char* positionName(TavrineToolTip::ArrowPosition p) {
  switch (p) {
    case TavrineToolTip::ArrowPosition::any: return "any";
    case TavrineToolTip::ArrowPosition::top: return "top";
    case TavrineToolTip::ArrowPosition::bottom: return "bottom";
    case TavrineToolTip::ArrowPosition::right: return "right";
    case TavrineToolTip::ArrowPosition::left: return "left";
  }
  return "";
}

// "any" counts as vertical because the geometry code treats it as top.
bool isVertical(TavrineToolTip::ArrowPosition p) {
  return p == TavrineToolTip::ArrowPosition::any || p == TavrineToolTip::ArrowPosition::top ||
         p == TavrineToolTip::ArrowPosition::bottom;
}
}  // namespace

QFont TavrineToolTip::Drawing::defaultFont() {
  QFont f = QApplication::font();
  f.setPointSizeF(15);
  return f;
}

// One mutable set for the whole program. A tip keeps its own copy of the preferences it is given,
// so changes here don't reach tips already built.
TavrineToolTip::Preferences& TavrineToolTip::standardPreferences() {
  static Preferences p;
  return p;
}

std::string TavrineToolTip::Content::description() const {
  switch (kind) {
    case Kind::text: return "text : '" + text + "'";
    case Kind::attributedText: return "attributed text : '" + text + "'";
    case Kind::view: return "view : " + std::string(view ? view->metaObject()->className() : "nil");
  }
  return {};
}

TavrineToolTip::TavrineToolTip(Content content, Preferences preferences, std::weak_ptr<TavrineToolTipDelegate> delegate)
    : QWidget(nullptr), content_(std::move(content)), prefs_(std::move(preferences)), delegate_(std::move(delegate)) {
  // With no background of its own, only the bubble and arrow drawn in paintEvent cover what lies
  // behind.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(0, 0, 0, 0);
}

TavrineToolTip* TavrineToolTip::withText(const std::string& text, Preferences preferences,
                                         std::weak_ptr<TavrineToolTipDelegate> delegate) {
  auto* t = new TavrineToolTip({Content::Kind::text, text, nullptr}, std::move(preferences), std::move(delegate));
  // Plain text doubles as the name a screen reader hears; the other two factories set none.
  t->accessibleText_ = true;
  t->setAccessibleName(QString::fromStdString(text));
  return t;
}

TavrineToolTip* TavrineToolTip::withAttributedText(const std::string& html, Preferences preferences,
                                                   std::weak_ptr<TavrineToolTipDelegate> delegate) {
  return new TavrineToolTip({Content::Kind::attributedText, html, nullptr}, std::move(preferences), std::move(delegate));
}

// The view is left where it is until the tip is laid out; from then on it is the tip's child and
// is deleted with it.
TavrineToolTip* TavrineToolTip::withView(QWidget* view, Preferences preferences,
                                         std::weak_ptr<TavrineToolTipDelegate> delegate) {
  return new TavrineToolTip({Content::Kind::view, {}, view}, std::move(preferences), std::move(delegate));
}

std::string TavrineToolTip::description() const {
  return "<< 'TavrineToolTip' with " + content_.description() + " >>";
}

void TavrineToolTip::setBubbleColor(QColor color) {
  // An invalid or fully transparent colour leaves the old one in place.
  if (color.isValid() && color != QColor(Qt::transparent)) prefs_.drawing.backgroundColor = color;
  update();
}

// Measured once and kept: later changes to the text, font or widest width don't alter it.
QSizeF TavrineToolTip::contentSize() {
  if (contentSize_) return *contentSize_;
  QSizeF size;
  const auto& d = prefs_.drawing;
  if (content_.kind == Content::Kind::view) {
    size = content_.view ? QSizeF(content_.view->size()) : QSizeF();
  } else {
    QSizeF measured;
    if (content_.kind == Content::Kind::text) {
      QFontMetricsF fm(d.font);
      // The huge height leaves only the width as a limit, so long text wraps and grows downwards.
      measured = fm.boundingRect(QRectF(0, 0, prefs_.positioning.maxWidth, 1e9), Qt::TextWordWrap,
                                 QString::fromStdString(content_.text))
                     .size();
    } else {
      QTextDocument doc;
      doc.setHtml(QString::fromStdString(content_.text));
      doc.setTextWidth(prefs_.positioning.maxWidth);
      measured = QSizeF(doc.idealWidth(), doc.size().height());
    }
    // Rounded up so that the text isn't cut or wrapped anew for a fraction of a pixel, and never
    // narrower than the arrow. Text of 83.2 x 17.6 with an arrow 10 wide gives 84 x 18.
    size = QSizeF(std::max(std::ceil(measured.width()), d.arrowWidth), std::ceil(measured.height()));
  }
  contentSize_ = size;
  return size;
}

// Kept after the first call, like contentSize. Content of 84 x 18 with content insets of 10,
// bubble insets of 1 and an arrow 5 high gives 84 + 20 + 2 = 106 by 18 + 20 + 2 + 5 = 45.
QSizeF TavrineToolTip::tipViewSize() {
  if (tipViewSize_) return *tipViewSize_;
  QSizeF c = contentSize();
  const auto& p = prefs_.positioning;
  tipViewSize_ = QSizeF(c.width() + p.contentInsets.left + p.contentInsets.right + p.bubbleInsets.left +
                            p.bubbleInsets.right,
                        c.height() + p.contentInsets.top + p.contentInsets.bottom + p.bubbleInsets.top +
                            p.bubbleInsets.bottom + prefs_.drawing.arrowHeight);
  return *tipViewSize_;
}

// The position names the side of the tip that bears the arrow, so top places the tip below the
// anchor and left places it to the anchor's right. The frame is then pushed back into the
// container, which can slide it over the anchor; layoutInContainer checks for that.
QRectF TavrineToolTip::frameForArrowPosition(ArrowPosition position, QRectF anchor, QRectF container) {
  const double W = tipViewSize().width(), H = tipViewSize().height();
  double x = 0, y = 0;
  switch (position) {
    case ArrowPosition::any:
    case ArrowPosition::top:
      x = anchor.x() + anchor.width() * 0.5 - W * 0.5;
      y = anchor.y() + anchor.height();
      break;
    case ArrowPosition::bottom:
      x = anchor.x() + anchor.width() * 0.5 - W * 0.5;
      y = anchor.y() - H;
      break;
    case ArrowPosition::right:
      x = anchor.x() - W;
      y = anchor.y() + anchor.height() * 0.5 - H * 0.5;
      break;
    case ArrowPosition::left:
      x = anchor.x() + anchor.width();
      y = anchor.y() + anchor.height() * 0.5 - H * 0.5;
      break;
  }
  // A tip 106 wide centred on an anchor at x 0, 40 wide, would start at 20 - 53 = -33 and is moved
  // to 0.
  if (x < 0) {
    x = 0;
  } else if (x + W > container.width()) {
    x = container.width() - W;
  }
  if (y < 0) {
    y = 0;
  } else if (y + H > container.y() + container.height()) {
    y = container.height() - H;
  }
  return QRectF(x, y, W, H);
}

// Settles side, arrow point, hosted view and frame together. Runs from present and again whenever
// the container resizes.
void TavrineToolTip::layoutInContainer(QWidget* container) {
  if (!presenting_ || !container) return;
  ArrowPosition position = prefs_.drawing.arrowPosition;
  // The tip is the container's child, so the anchor is measured in the container's coordinates,
  // however deep it is nested.
  QRectF anchor(QPointF(presenting_->mapTo(container, QPoint(0, 0))), QSizeF(presenting_->size()));
  QRectF containerFrame(container->geometry());
  // A window's geometry is in screen coordinates, while its children are placed from its own top
  // left corner.
  if (container->isWindow()) containerFrame.moveTopLeft(QPointF(0, 0));
  // The viewport leaves out the scroll bars, so the tip isn't placed under them.
  if (auto* scroll = qobject_cast<QAbstractScrollArea*>(container))
    containerFrame.setSize(QSizeF(scroll->viewport()->size()));
  QRectF frame = frameForArrowPosition(position, anchor, containerFrame);
  // Takes the first other side that leaves the anchor uncovered. If there is none, the first frame
  // stays although it overlaps.
  if (frame.intersects(anchor)) {
    for (ArrowPosition candidate : candidatePositions) {
      if (candidate == position) continue;
      QRectF f = frameForArrowPosition(candidate, anchor, containerFrame);
      if (f.intersects(anchor)) continue;
      // With "any" the caller left the choice open, so there is nothing to report.
      if (position != ArrowPosition::any)
        std::cout << "[TavrineToolTip - Info] The arrow position you chose <" << positionName(position)
                  << "> could not be applied. Instead, position <" << positionName(candidate)
                  << "> has been applied! Please specify position <any> if you want TavrineToolTip to choose a "
                     "position for you.\n";
      frame = f;
      position = candidate;
      // Stored because bubbleRect and bubblePath read the side from the preferences. A later
      // layout therefore starts from this side, not from the one first asked for.
      prefs_.drawing.arrowPosition = candidate;
      break;
    }
  }
  const double W = tipViewSize().width(), H = tipViewSize().height();
  const auto& bi = prefs_.positioning.bubbleInsets;
  if (isVertical(position)) {
    // The arrow points at the anchor's middle even when the tip was pushed aside. An anchor at x
    // 100, 40 wide, under a tip at 67 gives 33 + 20 = 53, the middle of a tip 106 wide; with both
    // at 0 it gives 20. An anchor wider than the tip gets the tip's middle.
    double x = anchor.width() > frame.width() ? W * 0.5 : std::abs(frame.x() - anchor.x()) + anchor.width() * 0.5;
    double y = position == ArrowPosition::bottom ? H - bi.bottom : bi.top;
    arrowTip_ = QPointF(x, y);
  } else {
    double y = anchor.height() > frame.height() ? H * 0.5 : std::abs(frame.y() - anchor.y()) + anchor.height() * 0.5;
    double x = prefs_.drawing.arrowPosition == ArrowPosition::left ? bi.left : W - bi.right;
    arrowTip_ = QPointF(x, y);
  }
  if (content_.kind == Content::Kind::view && content_.view) {
    // Changing the parent hides the view; applyAnimatedState shows it again when the tip is near
    // full size.
    content_.view->setParent(this);
    content_.view->setGeometry(contentRect(bubbleRect()).toRect());
  }
  frame_ = frame;
  setGeometry(frame.toRect());
}

// The tip's area less the bubble insets and the strip for the arrow on its side. A 106 x 45 tip
// with insets of 1 and a top arrow 5 high gives x 1, y 6, 104 x 38.
QRectF TavrineToolTip::bubbleRect() {
  const double W = tipViewSize().width(), H = tipViewSize().height();
  const auto& bi = prefs_.positioning.bubbleInsets;
  const double h = prefs_.drawing.arrowHeight;
  switch (prefs_.drawing.arrowPosition) {
    case ArrowPosition::any:
    case ArrowPosition::top:
      return QRectF(bi.left, bi.top + h, W - bi.left - bi.right, H - bi.top - bi.bottom - h);
    case ArrowPosition::bottom: return QRectF(bi.left, bi.top, W - bi.left - bi.right, H - bi.top - bi.bottom - h);
    case ArrowPosition::right: return QRectF(bi.left, bi.top, W - bi.left - bi.right - h, H - bi.top - bi.bottom);
    case ArrowPosition::left: return QRectF(bi.left + h, bi.top, W - bi.left - bi.right - h, H - bi.top - bi.bottom);
  }
  return {};
}

QRectF TavrineToolTip::contentRect(QRectF bubble) {
  const auto& ci = prefs_.positioning.contentInsets;
  return QRectF(QPointF(bubble.x() + ci.left, bubble.y() + ci.top), contentSize());
}

// The arrow's base lies on the bubble's edge, since both are set off from the tip's edge by the
// same inset and arrow height. Uniting the two shapes gives one outline, so a border has no line
// across the base.
QPainterPath TavrineToolTip::bubblePath(QRectF bubble) const {
  const double a = prefs_.drawing.arrowWidth / 2, h = prefs_.drawing.arrowHeight;
  const QPointF t = arrowTip_;
  QPolygonF arrow;
  switch (prefs_.drawing.arrowPosition) {
    case ArrowPosition::any:
    case ArrowPosition::top: arrow << t << QPointF(t.x() - a, t.y() + h) << QPointF(t.x() + a, t.y() + h); break;
    case ArrowPosition::bottom: arrow << t << QPointF(t.x() - a, t.y() - h) << QPointF(t.x() + a, t.y() - h); break;
    case ArrowPosition::right: arrow << t << QPointF(t.x() - h, t.y() - a) << QPointF(t.x() - h, t.y() + a); break;
    case ArrowPosition::left: arrow << t << QPointF(t.x() + h, t.y() - a) << QPointF(t.x() + h, t.y() + a); break;
  }
  QPainterPath body;
  body.addRoundedRect(bubble, prefs_.drawing.cornerRadius, prefs_.drawing.cornerRadius);
  QPainterPath tip;
  tip.addPolygon(arrow);
  tip.closeSubpath();
  return body.united(tip);
}

void TavrineToolTip::paintEvent(QPaintEvent*) {
  // Nothing would show at these values, as at the start of a tip that fades or grows from zero.
  if (alpha_ <= 0 || scale_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(alpha_);
  const QPointF centre = rect().center();
  // Moves the origin to the centre and back so that the tip grows and shrinks around its middle.
  p.translate(centre);
  p.scale(scale_, scale_);
  p.translate(-centre);
  const QRectF bubble = bubbleRect();
  const QPainterPath path = bubblePath(bubble);
  // The border is stroked along this same path, so the clip leaves just its inner half: a width of
  // 2 shows as 1.
  p.setClipPath(path);
  p.fillRect(rect(), prefs_.drawing.backgroundColor);
  if (prefs_.drawsBorder()) {
    p.setPen(QPen(prefs_.drawing.borderColor, prefs_.drawing.borderWidth));
    p.drawPath(path);
  }
  // A hosted view has no branch here, as it is a child widget and paints itself.
  if (content_.kind == Content::Kind::text) {
    p.setPen(prefs_.drawing.foregroundColor);
    p.setFont(prefs_.drawing.font);
    p.drawText(contentRect(bubble), static_cast<int>(prefs_.drawing.textAlignment) | Qt::TextWordWrap,
               QString::fromStdString(content_.text));
  } else if (content_.kind == Content::Kind::attributedText) {
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(content_.text));
    doc.setTextWidth(contentSize().width());
    // The document draws from its own origin, so the painter is moved to the content's corner.
    p.translate(contentRect(bubble).topLeft());
    doc.drawContents(&p);
  }
}

void TavrineToolTip::applyAnimatedState() {
  // The painter's scale doesn't reach a child widget, so the view would stand at full size in a
  // small bubble. It is shown only from a scale of 0.99 upwards.
  if (content_.view) content_.view->setVisible(alpha_ > 0 && scale_ >= 0.99);
  update();
}

void TavrineToolTip::animate(double toScale, double toAlpha, double seconds, std::function<void()> done) {
  // Without a duration the end state is set and done is called before this returns.
  if (seconds <= 0) {
    scale_ = toScale;
    alpha_ = toAlpha;
    applyAnimatedState();
    if (done) done();
    return;
  }
  auto* anim = new QVariantAnimation(this);
  const double fromScale = scale_, fromAlpha = alpha_;
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  anim->setDuration(static_cast<int>(seconds * 1000));
  // Growth overshoots its end and settles back; shrinking speeds up towards its end.
  anim->setEasingCurve(toScale >= fromScale ? QEasingCurve::OutBack : QEasingCurve::InQuad);
  connect(anim, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
    double t = v.toDouble();
    scale_ = fromScale + (toScale - fromScale) * t;
    // The overshoot takes t past 1. The scale is meant to follow it, but an opacity must stay
    // within 0 and 1: at t 1.05, going from 0 to 1, the scale is 1.05 and the alpha 1.
    alpha_ = std::clamp(fromAlpha + (toAlpha - fromAlpha) * std::clamp(t, 0.0, 1.0), 0.0, 1.0);
    applyAnimatedState();
  });
  connect(anim, &QVariantAnimation::finished, this, [=, this] {
    // Sets the exact end values before done runs, so done sees the final state.
    scale_ = toScale;
    alpha_ = toAlpha;
    applyAnimatedState();
    if (done) done();
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Throws when there is no window to show in, or when the anchor is null or lies outside the
// container. Both checks come before any change to the tip, which then stays unparented with the
// caller.
void TavrineToolTip::present(bool animated, QWidget* anchor, QWidget* container) {
  if (!container) {
    auto windows = platform::ui::Window::all();
    container = !windows.empty() ? windows.front() : (anchor ? anchor->window() : nullptr);
    if (!container) throw std::logic_error("a tooltip needs a window to show in");
  }
  // isAncestorOf doesn't look past a window's edge, so an anchor in a dialog needs that dialog, or
  // something inside it, as its container.
  if (anchor != container && !container->isAncestorOf(anchor))
    throw std::logic_error("the tooltip's container must contain its anchor");
  presenting_ = anchor;
  // Must precede the layout, whose geometry is relative to the parent. It also hides the tip,
  // hence the show further down.
  setParent(container);
  layoutInContainer(container);
  // Lets the tip follow the container's resizes.
  container->installEventFilter(this);
  // A key pressed in its window is the keyboard's tap: the tip goes, the key goes on.
  if (prefs_.animating.dismissOnTap) qApp->installEventFilter(this);
  // Set before show, so that the first paint already has the animation's starting state.
  scale_ = prefs_.animating.showInitialScale;
  alpha_ = prefs_.animating.showInitialAlpha;
  if (prefs_.castsShadow()) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor c = prefs_.drawing.shadowColor;
    c.setAlphaF(prefs_.drawing.shadowOpacity);
    shadow->setColor(c);
    shadow->setOffset(prefs_.drawing.shadowOffset);
    shadow->setBlurRadius(prefs_.drawing.shadowRadius * 2);
    setGraphicsEffect(shadow);
  }
  show();
  raise();
  animate(prefs_.animating.showFinalScale, 1, animated ? prefs_.animating.showDuration : 0, {});
}

void TavrineToolTip::presentAtBarItem(bool animated, const platform::ui::BarButtonItem* item, QWidget* container) {
  // An item with no view on screen leaves the tip unshown and without a parent.
  if (QWidget* view = platform::ui::viewForBarItem(item)) present(animated, view, container);
}

TavrineToolTip* TavrineToolTip::presentText(bool animated, QWidget* anchor, QWidget* container, const std::string& text,
                                            Preferences preferences, std::weak_ptr<TavrineToolTipDelegate> delegate) {
  auto* t = withText(text, std::move(preferences), std::move(delegate));
  t->present(animated, anchor, container);
  return t;
}

// Animates out, then runs the completion, tells the delegate and takes the tip down, in that
// order. Both calls find the tip alive and still in its container, and must not delete it.
void TavrineToolTip::dismissAnimated(std::function<void()> completion) {
  QPointer<TavrineToolTip> self(this);
  animate(prefs_.animating.dismissScale, prefs_.animating.dismissFinalAlpha, prefs_.animating.dismissDuration,
          [self, completion] {
            if (!self) return;
            if (completion) completion();
            if (auto d = self->delegate_.lock()) d->toolTipWasDismissed(*self);
            if (QWidget* container = self->parentWidget()) container->removeEventFilter(self);
            qApp->removeEventFilter(self);
            self->hide();
            self->setParent(nullptr);
            self->scale_ = 1;
            // Deferred because this runs inside the tip's own animation signal or event handler,
            // where deleting it at once would pull the object from under its caller.
            self->deleteLater();
          });
}

void TavrineToolTip::handleTap() {
  // The delegate hears of the tap even when taps don't dismiss the tip.
  if (auto d = delegate_.lock()) d->toolTipWasTapped(*this);
  if (prefs_.animating.dismissOnTap) dismissAnimated();
}

void TavrineToolTip::handleRotation() {
  // Before present, or once the anchor is gone, there is nothing to place the tip by.
  if (parentWidget() && presenting_) {
    layoutInContainer(parentWidget());
    update();
  }
}

void TavrineToolTip::mousePressEvent(QMouseEvent*) { handleTap(); }

bool TavrineToolTip::eventFilter(QObject* watched, QEvent* event) {
  // The filter also sits on the application, so events of other objects come through here and must
  // be told apart.
  if (watched == parentWidget() && event->type() == QEvent::Resize) handleRotation();
  // isWidgetType guards the cast, as the application's filter sees objects that aren't widgets.
  // Keys pressed in other windows leave the tip alone.
  if (event->type() == QEvent::KeyPress && !dismissing_ && watched->isWidgetType() && parentWidget() &&
      static_cast<QWidget*>(watched)->window() == parentWidget()->window()) {
    // Set before the tap is handled: one key press may be offered to several widgets in turn as it
    // travels up the parents, and it should count as one tap.
    dismissing_ = true;
    handleTap();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tavrine
