#pragma once
// A web page inside the program, with the window's toolbar reduced to the two
// zoom items while it shows. There is no browser engine here: the page's text
// is fetched (web addresses only, 60 seconds at most) and shown as rich text
// without scripts, with a link that opens the page in the desktop's browser.
// GUI thread only.

#include <QLabel>
#include <QPointer>
#include <QTextBrowser>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/BaseViewController.h"

class QNetworkAccessManager;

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
  QTextBrowser* webView() const { return webView_; }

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

  QPointer<QTextBrowser> webView_;
  QPointer<QLabel> address_;
  QNetworkAccessManager* network_ = nullptr;
  double baseFontSize_ = 0;
};

}  // namespace tavrine
