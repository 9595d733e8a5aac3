#pragma once
// A hint shown as a speech bubble whose arrow points at an anchor widget. It lays
// itself out inside a container: on the preferred side of the anchor, moved back
// inside the container, and on another side when it would cover the anchor. GUI
// thread only.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
class BarButtonItem;
}

namespace tavrine {

class TavrineToolTip;

class TavrineToolTipDelegate {
 public:
  virtual ~TavrineToolTipDelegate() = default;
  virtual void toolTipWasTapped(TavrineToolTip& toolTip) = 0;
  virtual void toolTipWasDismissed(TavrineToolTip& toolTip) = 0;
};

class TavrineToolTip : public QWidget {
  Q_OBJECT
 public:
  enum class ArrowPosition { any, top, bottom, right, left };
  static constexpr ArrowPosition candidatePositions[] = {ArrowPosition::top, ArrowPosition::bottom,
                                                         ArrowPosition::right, ArrowPosition::left};

  struct Insets {
    double top = 1, left = 1, bottom = 1, right = 1;
  };
  struct Drawing {
    double cornerRadius = 5;
    double arrowHeight = 5;
    double arrowWidth = 10;
    QColor foregroundColor = Qt::white;
    QColor backgroundColor = Qt::red;
    ArrowPosition arrowPosition = ArrowPosition::any;
    Qt::Alignment textAlignment = Qt::AlignHCenter;
    double borderWidth = 0;
    QColor borderColor = Qt::transparent;
    QFont font = defaultFont();
    QColor shadowColor = Qt::transparent;
    QPointF shadowOffset;
    double shadowRadius = 0;
    double shadowOpacity = 0;
    static QFont defaultFont();
  };
  struct Positioning {
    Insets bubbleInsets{1, 1, 1, 1};
    Insets contentInsets{10, 10, 10, 10};
    double maxWidth = 200;
  };
  struct Animating {
    double dismissScale = 0.1;
    double showInitialScale = 0;
    double showFinalScale = 1;
    double springDamping = 0.7;
    double springVelocity = 0.7;
    double showInitialAlpha = 0;
    double dismissFinalAlpha = 0;
    double showDuration = 0.7;
    double dismissDuration = 0.7;
    bool dismissOnTap = true;
  };
  struct Preferences {
    Drawing drawing;
    Positioning positioning;
    Animating animating;
    bool drawsBorder() const { return drawing.borderWidth > 0 && drawing.borderColor != QColor(Qt::transparent); }
    bool castsShadow() const { return drawing.shadowOpacity > 0 && drawing.shadowColor != QColor(Qt::transparent); }
  };
  struct Content {
    enum class Kind { text, attributedText, view };
    Kind kind = Kind::text;
    std::string text;          // text; rich text (HTML) for attributedText
    QPointer<QWidget> view;
    std::string description() const;
  };

  // The module's shared defaults; replace them to change later tooltips.
  static Preferences& standardPreferences();

  TavrineToolTip(Content content, Preferences preferences, std::weak_ptr<TavrineToolTipDelegate> delegate = {});
  static TavrineToolTip* withText(const std::string& text, Preferences preferences,
                                  std::weak_ptr<TavrineToolTipDelegate> delegate = {});
  static TavrineToolTip* withAttributedText(const std::string& html, Preferences preferences,
                                            std::weak_ptr<TavrineToolTipDelegate> delegate = {});
  static TavrineToolTip* withView(QWidget* view, Preferences preferences,
                                  std::weak_ptr<TavrineToolTipDelegate> delegate = {});

  std::string customTag;
  QWidget* presentingView() const { return presenting_; }
  QPointF arrowTip() const { return arrowTip_; }
  const Preferences& preferences() const { return prefs_; }
  void setPreferences(Preferences p) { prefs_ = std::move(p); }
  const Content& content() const { return content_; }
  QSizeF contentSize();
  QSizeF tipViewSize();
  // Sets the bubble's fill: a non-clear colour goes into the preferences.
  void setBubbleColor(QColor color);
  std::string description() const;
  bool isAccessibleText() const { return accessibleText_; }

  // Where the tooltip goes for a position, clamped into the container.
  QRectF frameForArrowPosition(ArrowPosition position, QRectF anchorFrame, QRectF containerFrame);
  void layoutInContainer(QWidget* container);
  QRectF bubbleRect();
  QRectF contentRect(QRectF bubble);
  QRectF frame() const { return frame_; }

  // Shows at the anchor inside the container (the first window when none); the
  // container must hold the anchor.
  void present(bool animated, QWidget* anchor, QWidget* container = nullptr);
  // Nothing happens when the item has no view on screen.
  void presentAtBarItem(bool animated, const platform::ui::BarButtonItem* item, QWidget* container = nullptr);
  static TavrineToolTip* presentText(bool animated, QWidget* anchor, QWidget* container, const std::string& text,
                                     Preferences preferences, std::weak_ptr<TavrineToolTipDelegate> delegate = {});
  void dismissAnimated(std::function<void()> completion = {});
  void handleTap();
  void handleRotation();
  // The animated values (scale of the bubble about its centre, and opacity).
  double scale() const { return scale_; }
  double alpha() const { return alpha_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A resized window is this desktop's rotation: lay out again. A key pressed in
  // the window dismisses a tip that a tap dismisses.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void animate(double toScale, double toAlpha, double seconds, std::function<void()> done);
  void applyAnimatedState();
  QPainterPath bubblePath(QRectF bubble) const;

  Content content_;
  Preferences prefs_;
  std::weak_ptr<TavrineToolTipDelegate> delegate_;
  QPointer<QWidget> presenting_;
  QPointF arrowTip_;
  std::optional<QSizeF> contentSize_, tipViewSize_;
  QRectF frame_;
  double scale_ = 1, alpha_ = 1;
  bool accessibleText_ = false;
  bool dismissing_ = false;  // by a key: once
};

}  // namespace tavrine
