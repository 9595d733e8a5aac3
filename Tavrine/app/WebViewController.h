#pragma once
// A web page inside the program, with the window's toolbar reduced to the two
// zoom items while it shows. The page is shown by the browser engine (web
// addresses only; a load still running after 60 seconds is stopped), under a
// link that opens it in the desktop's browser. The engine's headers stay in
// the .cpp. GUI thread only.

#include <QLabel>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"

class QWebEngineView;

namespace tavrine {

// The zoom steps of the page; the level starts at the factor 1.0.
struct PageMagnification {
  static const std::vector<double>& acceptedMagnificationLevels();
  int currentLevel = 4;
  double factor() const { return acceptedMagnificationLevels()[std::size_t(currentLevel)]; }
  // False at the end of the range.
  bool increase();
  bool decrease();
};

class WebViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit WebViewController(platform::rx::SchedulerPtr genericScheduler);
  ~WebViewController() override;

  std::optional<std::string> targetUrl;
  PageMagnification magnification;
  QWebEngineView* webView() const;
  // The link above the page that opens it in the desktop's browser.
  QLabel* addressLink() const { return address_; }

  void increaseMagnification();
  void decreaseMagnification();
  Q_INVOKABLE void didRequestToIncreaseMagnification(QObject* sender);
  Q_INVOKABLE void didRequestToDecreaseMagnification(QObject* sender);

 protected:
  void loadView() override;
  void setupViews() override;
  void viewDidAppear(bool animated) override;

 private:
  void applyZoom();

  QPointer<QWidget> webView_;
  QPointer<LinkLabel> address_;
};

}  // namespace tavrine
