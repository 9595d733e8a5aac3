// The progress HUD: a small card over a view showing a spinner, a text, a progress
// title, a success or failure mark, or a custom widget. One shared instance, as the
// screens use it. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QTimer;

namespace platform::ui {

struct HUDContent {
  enum class Kind { progress, labeledProgress, label, success, error, custom };
  Kind kind = Kind::progress;
  std::string title;
  QWidget* customView = nullptr;  // the HUD takes it over
};

class ProgressHUD : public QWidget {
  Q_OBJECT
 public:
  static ProgressHUD& shared();

  bool dimsBackground = false;
  bool allowsInteraction = false;  // touches reach the views below
  double gracePeriod = 0;          // seconds before showing; hidden earlier means never shown

  // Shows over `on` (the active window when null, or the HUD places itself).
  void show(HUDContent content, QWidget* on = nullptr);
  void hide(bool animated = true);
  // Shows the content, hides it after `delay` seconds, then calls the completion once.
  void flash(HUDContent content, double delay, QWidget* on = nullptr, std::function<void(bool)> completion = {});
  bool isShowing() const { return showing_; }
  bool isOnScreen() const { return isVisible(); }
  const HUDContent& content() const { return content_; }
  QWidget* hostView() const { return host_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProgressHUD();
  void reveal();
  void place();
  HUDContent content_;
  QPointer<QWidget> host_;
  QPointer<QWidget> custom_;
  QWidget* card_ = nullptr;
  QLabel* mark_ = nullptr;
  QLabel* label_ = nullptr;
  QTimer* grace_ = nullptr;
  QTimer* hideTimer_ = nullptr;
  QTimer* spin_ = nullptr;
  int spinAngle_ = 0;
  bool showing_ = false;
  std::function<void(bool)> completion_;
};

}  // namespace platform::ui
