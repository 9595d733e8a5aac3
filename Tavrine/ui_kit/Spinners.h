#pragma once
// What a screen shows while it waits: the in-app spinner (a wheel and an optional line
// of text), the spinner content of the progress HUD, and the blocking overlay that
// covers the whole window and stops every click until it is removed. GUI thread.

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace tavrine {

// A spinning wheel in the palette's text colour.
class ActivityIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != 0; }
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int timer_ = 0;
  int step_ = 0;
};

class TavrineSpinner : public QWidget {
  Q_OBJECT
 public:
  static TavrineSpinner* loadFromNib();
  explicit TavrineSpinner(QWidget* parent = nullptr);
  QPointer<ActivityIndicator> activityIndicator;
  QPointer<QLabel> activityText;
  void awakeFromNib();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class HUDTavrineSpinner : public QWidget {
  Q_OBJECT
 public:
  static HUDTavrineSpinner* loadFromNib();
  explicit HUDTavrineSpinner(QWidget* parent = nullptr);
  QPointer<ActivityIndicator> activityIndicator;
  QPointer<QLabel> activityText;
  int activityTextTopConstraint() const;
  void setActivityTextTopConstraint(int points);
  void awakeFromNib();

 private:
  QVBoxLayout* column_ = nullptr;
};

// Covers a window and swallows its input; the desktop shell may install its own.
class BlockingOverlayHost {
 public:
  virtual ~BlockingOverlayHost() = default;
  // The window behind a screen's view; null when the view is in no window.
  virtual QWidget* hostWindow(QWidget* view) const;
  // An object naming the overlay, to be handed back to removeBlockingOverlay.
  virtual std::shared_ptr<void> displayBlockingOverlay(QWidget* window, bool dimmed);
  // Nothing (an empty object) is harmless.
  virtual void removeBlockingOverlay(QWidget* window, const std::shared_ptr<void>& overlay);
};

BlockingOverlayHost& blockingOverlayHost();
// Adds the spinner to `root`, 180 x 150 points scaled, centred across and a third of the
// way down, and keeps it there as `root` resizes.
void placeSpinner(QWidget* spinner, QWidget* root);
void setBlockingOverlayHost(std::shared_ptr<BlockingOverlayHost> host);

}  // namespace tavrine
