#pragma once
// Small views the rows are made of: an image view that remembers which image it shows (by name
// or as a picture) and can be tinted or highlighted, the image view that highlights
// while the pointer is over it, and the pan recogniser of the window's column
// resizers. GUI thread.

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPointF>
#include <functional>
#include <optional>
#include <string>

namespace tavrine {

class ImageView : public QLabel {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr, int side = 20);
  // An asset of the kit's catalogue; nothing clears the image.
  void setImageName(const std::optional<std::string>& name);
  void setImage(const QImage& image);
  void clearImage();
  const std::optional<std::string>& imageName() const { return name_; }
  bool hasImage() const { return name_.has_value() || !image_.isNull(); }
  const QImage& image() const { return image_; }
  // Template images: drawn in the tint; a transparent tint draws nothing.
  void setTintColor(const QColor& tint);
  QColor tintColor() const { return tint_; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  int side() const { return side_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<std::string> name_;
  QImage image_;
  QColor tint_;
  bool highlighted_ = false;
  int side_;
};

// What a hover recogniser reports of the pointer over a view.
enum class HoverPhase { began, changed, ended, cancelled, failed };

class HoverableImageView : public ImageView {
  Q_OBJECT
 public:
  explicit HoverableImageView(QWidget* parent = nullptr, int side = 20);
  void hovering(HoverPhase phase);

 protected:
  bool event(QEvent* event) override;
};

// A pan that reports a drag once the pointer has travelled one point sideways; until
// then the usual pan rules: the desktop's drag distance in any direction.
class MacPanGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  enum class State { possible, began, changed, ended, cancelled };
  MacPanGestureRecognizer(QWidget* view, std::function<void(MacPanGestureRecognizer&)> action);
  static constexpr double minHorizontalOffset = 1.0;
  std::optional<QPointF> initialTouchLocation;
  State state() const { return state_; }
  // Travel since the touch began, in the view.
  QPointF translation() const { return current_ - initialTouchLocation.value_or(QPointF()); }
  void touchesBegan(QPointF location);
  void touchesMoved(QPointF location);
  void touchesEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moveTo(State s);
  std::function<void(MacPanGestureRecognizer&)> action_;
  State state_ = State::possible;
  QPointF current_;
};

}  // namespace tavrine
