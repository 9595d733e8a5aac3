#include "Tavrine/app/WebViewController.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/ui_kit/ToolbarController.h"

namespace tavrine {

const std::vector<double>& PageMagnification::acceptedMagnificationLevels() {
  static const std::vector<double> levels{0.25, 0.5, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0};
  return levels;
}

bool PageMagnification::increase() {
  if (currentLevel >= int(acceptedMagnificationLevels().size()) - 1) return false;
  ++currentLevel;
  return true;
}

bool PageMagnification::decrease() {
  if (currentLevel < 1) return false;
  --currentLevel;
  return true;
}

namespace {

bool isWebPageAddress(const QUrl& url) {
  auto scheme = url.scheme().toLower();
  return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

// A page that only goes to web addresses: a link or redirect to a file, a
// script or any other scheme goes nowhere.
class WebOnlyPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return !isMainFrame || isWebPageAddress(url);
  }
};

// The engine's sandbox refuses to start for root (containers, CI runners),
// and no page would ever show; there the engine runs without it. A user
// account keeps the sandbox. Read once, when the engine first starts.
void allowTheEngineToRunAsRoot() {
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

WebViewController::WebViewController(platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "WebViewController") {}

WebViewController::~WebViewController() = default;

QWebEngineView* WebViewController::webView() const { return static_cast<QWebEngineView*>(webView_.data()); }

void WebViewController::loadView() {
  allowTheEngineToRunAsRoot();
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("webViewScreen"));
  auto* lay = new QVBoxLayout(root);
  address_ = new LinkLabel(root);
  address_->setObjectName(QStringLiteral("webViewAddress"));
  address_->setTextFormat(Qt::RichText);
  address_->setOpenExternalLinks(false);
  QObject::connect(address_, &QLabel::linkActivated, root,
                   [](const QString& link) { ExternalLinkOpenerImpl().open(link.toStdString()); });
  auto* view = new QWebEngineView(root);
  view->setObjectName(QStringLiteral("webView"));
  // Nothing of the pages is kept on disk. The profile is made after the view,
  // so that the view and its page go first when the screen is destroyed.
  auto* profile = new QWebEngineProfile(root);
  view->setPage(new WebOnlyPage(profile, view));
  webView_ = view;
  lay->addWidget(address_);
  lay->addWidget(view, 1);
  setView(root);
}

void WebViewController::setupViews() {
  addCloseButton(true, true, false);
  magnification.currentLevel = 4;
  if (!targetUrl || !ExternalLinkOpenerImpl::canOpenUrl(*targetUrl)) return;
  QUrl url(QString::fromStdString(*targetUrl), QUrl::StrictMode);
  address_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toString().toHtmlEscaped()));
  if (!isWebPageAddress(url)) return;
  auto* view = webView();
  // A load still running after 60 seconds is stopped; the view shows what it
  // has, as a browser does.
  auto* timeout = new QTimer(view);
  timeout->setSingleShot(true);
  QObject::connect(timeout, &QTimer::timeout, view, [view] { view->stop(); });
  QObject::connect(view, &QWebEngineView::loadFinished, timeout, &QTimer::stop);
  // The zoom stays where the user put it when the page moves on to another one.
  QObject::connect(view, &QWebEngineView::loadFinished, this, [this] { applyZoom(); });
  view->load(url);
  timeout->start(60'000);
}

void WebViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  toolbar->removeAllItems();
  for (MacToolbarItem item : {MacToolbarItem::increaseMagnification, MacToolbarItem::decreaseMagnification}) {
    toolbar->insertItem(item, std::nullopt, *this);
    toolbar->setItemEnabled(item, true, *this);
  }
}

void WebViewController::applyZoom() {
  if (auto* view = webView()) view->setZoomFactor(magnification.factor());
}

void WebViewController::increaseMagnification() {
  if (magnification.increase()) applyZoom();
}

void WebViewController::decreaseMagnification() {
  if (magnification.decrease()) applyZoom();
}

void WebViewController::didRequestToIncreaseMagnification(QObject*) { increaseMagnification(); }
void WebViewController::didRequestToDecreaseMagnification(QObject*) { decreaseMagnification(); }

}  // namespace tavrine
