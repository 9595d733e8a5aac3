#include "Tavrine/app/WebViewController.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "Tavrine/app/ExternalLinkOpener.h"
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

WebViewController::WebViewController(platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "WebViewController") {}

WebViewController::~WebViewController() = default;

void WebViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("webViewScreen"));
  auto* lay = new QVBoxLayout(root);
  address_ = new QLabel(root);
  address_->setObjectName(QStringLiteral("webViewAddress"));
  address_->setTextFormat(Qt::RichText);
  address_->setOpenExternalLinks(false);
  QObject::connect(address_, &QLabel::linkActivated, root,
                   [](const QString& link) { ExternalLinkOpenerImpl().open(link.toStdString()); });
  webView_ = new QTextBrowser(root);
  webView_->setObjectName(QStringLiteral("webView"));
  webView_->setOpenLinks(false);
  QObject::connect(webView_, &QTextBrowser::anchorClicked, root,
                   [](const QUrl& url) { ExternalLinkOpenerImpl().open(url.toString().toStdString()); });
  lay->addWidget(address_);
  lay->addWidget(webView_, 1);
  baseFontSize_ = webView_->font().pointSizeF();
  setView(root);
}

void WebViewController::setupViews() {
  addCloseButton(true, true, false);
  magnification.currentLevel = 4;
  if (!targetUrl || !ExternalLinkOpenerImpl::canOpenUrl(*targetUrl)) return;
  auto url = QString::fromStdString(*targetUrl);
  address_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
  if (!url.startsWith(QLatin1String("http"))) return;
  network_ = new QNetworkAccessManager(view());
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(60'000);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  auto* reply = network_->get(request);
  QPointer<QTextBrowser> page = webView_;
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, page] {
    reply->deleteLater();
    // A page that fails to load leaves the view as it is.
    if (!page || reply->error() != QNetworkReply::NoError) return;
    auto bytes = reply->read(8 * 1024 * 1024);
    if (reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("html")))
      page->setHtml(QString::fromUtf8(bytes));
    else
      page->setPlainText(QString::fromUtf8(bytes));
  });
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
  if (!webView_ || baseFontSize_ <= 0) return;
  auto font = webView_->font();
  font.setPointSizeF(baseFontSize_ * magnification.factor());
  webView_->setFont(font);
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
