/*
 * Draws small images that can be named, tinted and highlighted, and turns hover and mouse events
 * into highlights and pan states. The image setters store a value and ask for a repaint; the work
 * of finding, scaling, tinting and edging the image is done in paintEvent(). The hoverable view
 * maps hover events to phases, and phases to the highlight. The pan recogniser watches its view
 * through an event filter, which feeds press, move and release into a small state machine that
 * reports its changes to one action.
 */
#include "Tavrine/ui_kit/controls/Gestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Tavrine/shared/ui/PaletteColors.h"
#include "Tavrine/ui_kit/controls/KitImages.h"

namespace tavrine {

ImageView::ImageView(QWidget* parent, int side) : QLabel(parent), side_(side) {
  setFixedSize(side, side);
}

// A name and a picture exclude each other, so each setter clears the other one. The name is
// resolved at paint time, which lets a repaint pick up a changed palette.
void ImageView::setImageName(const std::optional<std::string>& name) {
  name_ = name;
  image_ = QImage();
  update();
}

void ImageView::setImage(const QImage& image) {
  name_.reset();
  image_ = image;
  update();
}

void ImageView::clearImage() {
  name_.reset();
  image_ = QImage();
  update();
}

void ImageView::setTintColor(const QColor& tint) {
  tint_ = tint;
  update();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  update();
}

void ImageView::paintEvent(QPaintEvent*) {
  if (!hasImage()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QImage shown = name_ ? kitImage(*name_, side_).toImage() : image_;
  if (shown.isNull()) return;
  // Fits the image into the widget and keeps its proportions: a 40 by 20 picture in a side of 20
  // becomes 20 by 10 and is then centred 5 pixels down.
  shown = shown.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (tint_.isValid() && !(name_ && kitImageHasItsOwnColours(*name_))) {
    // Leaves before the highlight is painted as well, so a fully transparent tint shows nothing at
    // all.
    if (tint_.alpha() == 0) return;
    QImage tinted = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter t(&tinted);
    // SourceIn takes the colour from the fill and the coverage from the image, so the tint
    // replaces the colours and keeps the shape. That needs a format with an alpha channel, hence
    // the conversion.
    t.setCompositionMode(QPainter::CompositionMode_SourceIn);
    t.fillRect(tinted.rect(), tint_);
    t.end();
    shown = tinted;
  }
  const QPoint at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  if (highlighted_) {
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Highlight).lighter(170));
    p.drawRoundedRect(rect(), 4, 4);
  }
  // On a dark palette a record's dark colour (a status, a tag) would sink into the row:
  // the shape gets an edge that stands out, as a light palette's rows need none.
  const QColor behind = palette().color(QPalette::Base);
  if (tint_.isValid() && isDarkPalette(palette()) && contrastRatio(tint_, behind) < kMarkContrast &&
      !(name_ && kitImageHasItsOwnColours(*name_))) {
    QImage edge = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter e(&edge);
    e.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // Past the mark's contrast, since the edge's pixels blend into the row.
    e.fillRect(edge.rect(), standingOutFrom(tint_, behind, 1.5 * kMarkContrast));
    e.end();
    // Draws the edge copy at the 12 offsets within 2 pixels of the image's place: (2, 0) gives 4
    // and is in, (2, 1) gives 5 and is out. The image itself goes on top afterwards, so just the
    // rim stays visible.
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        if (dx * dx + dy * dy <= 4 && (dx || dy)) p.drawImage(at + QPoint(dx, dy), edge);
  }
  p.drawImage(at, shown);
}

HoverableImageView::HoverableImageView(QWidget* parent, int side) : ImageView(parent, side) {
  setAttribute(Qt::WA_Hover);
}

void HoverableImageView::hovering(HoverPhase phase) {
  switch (phase) {
    case HoverPhase::began:
    case HoverPhase::changed: setHighlighted(true); break;
    case HoverPhase::ended:
    case HoverPhase::cancelled: setHighlighted(false); break;
    // A failed hover says nothing about where the pointer is, so the highlight stays as it was.
    case HoverPhase::failed: break;
  }
}

bool HoverableImageView::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::HoverEnter: hovering(HoverPhase::began); break;
    case QEvent::HoverMove: hovering(HoverPhase::changed); break;
    case QEvent::HoverLeave: hovering(HoverPhase::ended); break;
    default: break;
  }
  return ImageView::event(e);
}

MacPanGestureRecognizer::MacPanGestureRecognizer(QWidget* view, std::function<void(MacPanGestureRecognizer&)> action)
    : QObject(view), action_(std::move(action)) {
  // The view is also the QObject parent, so the recogniser lives as long as the view it filters.
  view->installEventFilter(this);
}

void MacPanGestureRecognizer::moveTo(State s) {
  // Stored before the action runs, because the action reads state() from the recogniser it is
  // given.
  state_ = s;
  if (action_) action_(*this);
}

void MacPanGestureRecognizer::touchesBegan(QPointF location) {
  state_ = State::possible;
  initialTouchLocation = location;
  current_ = location;
}

void MacPanGestureRecognizer::touchesMoved(QPointF location) {
  current_ = location;
  switch (state_) {
    case State::possible: {
      const QPointF from = initialTouchLocation.value_or(QPointF());
      // Sideways travel is tested first and goes straight from possible to changed, so an action
      // may see a pan that had no began. From (100, 100), a move to (99, 100) gives changed, while
      // (100.5, 120) gives began once 20 points reach the drag distance.
      if (std::abs(location.x() - from.x()) >= minHorizontalOffset) {
        moveTo(State::changed);
      } else if (QLineF(from, location).length() >= QApplication::startDragDistance()) {
        moveTo(State::began);
      }
      break;
    }
    case State::began:
    case State::changed: moveTo(State::changed); break;
    default: break;
  }
}

void MacPanGestureRecognizer::touchesEnded() {
  // A press that never became a pan ends without calling the action. The start point is cleared
  // after the call, so translation() is still right while ended is being handled.
  if (state_ == State::began || state_ == State::changed) moveTo(State::ended);
  state_ = State::possible;
  initialTouchLocation.reset();
}

bool MacPanGestureRecognizer::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        touchesBegan(static_cast<QMouseEvent*>(event)->position());
      break;
    case QEvent::MouseMove:
      // The start point doubles as the sign that a left press is under way; moves without one are
      // ignored.
      if (initialTouchLocation) touchesMoved(static_cast<QMouseEvent*>(event)->position());
      break;
    case QEvent::MouseButtonRelease:
      if (initialTouchLocation) touchesEnded();
      break;
    default: break;
  }
  // The events are only observed: returning false lets the view handle them too.
  return false;
}

}  // namespace tavrine
