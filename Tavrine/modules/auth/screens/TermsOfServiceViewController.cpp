/*
 * Draws PDF pages with poppler into a scrolling column of labels and uses that view on two
 * screens, a plain reader and one that asks for acceptance of the terms. PdfDocumentView keeps the
 * raw bytes and parses them again for each render, so the pages can be redrawn when the width
 * changes. The reader shows the bytes it was given or else the bundled terms. The acceptance
 * screen passes a click to its adapter only while the box is ticked, and then waits for
 * acceptanceResultRelay.
 */
#include "Tavrine/modules/auth/screens/TermsOfServiceViewController.h"

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "Tavrine/modules/auth/adapters/TermsOfServiceAdapter.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one. It registers the resources explicitly, which Qt needs when they are linked in
// from a static library.
static void initAuthScreenResources() { Q_INIT_RESOURCE(AuthScreens); }

namespace tavrine {

// Gives an empty array when the resource can't be opened; setDocument() turns that into false and
// the screens show their error text.
QByteArray termsOfServiceDocument() {
  initAuthScreenResources();
  QFile file(QStringLiteral(":/auth/terms_of_service.pdf"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

PdfDocumentView::PdfDocumentView(QWidget* parent) : QScrollArea(parent), pages_(new QWidget), layout_(new QVBoxLayout(pages_)) {
  setObjectName(QStringLiteral("pdfDocumentView"));
  setWidgetResizable(true);
  setBackgroundRole(QPalette::Dark);
  layout_->setSpacing(8);
  setWidget(pages_);
}

// Returns true only for a document that parses, is not locked by a password and has at least one
// page. Otherwise the bytes are dropped, so render() just clears the pages left from an earlier
// document.
bool PdfDocumentView::setDocument(const QByteArray& pdf) {
  pdf_ = pdf;
  std::unique_ptr<poppler::document> doc(pdf.isEmpty() ? nullptr
                                                       : poppler::document::load_from_raw_data(pdf.constData(), pdf.size()));
  pageCount_ = doc && !doc->is_locked() ? doc->pages() : 0;
  if (!pageCount_) pdf_.clear();
  // Zero marks that nothing is drawn yet, so if the render below stops early a later resize can
  // try again.
  renderedWidth_ = 0;
  render();
  return pageCount_ > 0;
}

// Pages drawn at a viewport width of 800 stay as they are at 820 and are redrawn at 825. The
// margin also absorbs the narrowing when the side bar appears after a render, which would
// otherwise draw everything twice.
void PdfDocumentView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Redrawn only when the width changes by more than a little.
  if (std::abs(viewport()->width() - renderedWidth_) > 24) render();
}

void PdfDocumentView::render() {
  // Removes the old page labels and the closing stretch. The layout item does not own its widget,
  // so both are deleted; for the stretch the widget is null and that delete does nothing.
  while (auto* item = layout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (pdf_.isEmpty()) return;
  // Poppler reads from this buffer without copying it, so pdf_ must not change while doc is alive.
  // doc ends with this call.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(pdf_.constData(), pdf_.size()));
  if (!doc) return;
  renderedWidth_ = viewport()->width();
  // The pages are as wide as the view with room for the side bar they bring, so that none
  // scrolls sideways.
  const int bar = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const QMargins margins = layout_->contentsMargins();
  // With a viewport of 800, a bar of 16 and side margins of 9 each, the pages get 800 - 16 - 18 -
  // 4 = 762. The floor of 200 keeps the size usable while the view is still tiny or not laid out.
  const int width = std::max(200, renderedWidth_ - bar - margins.left() - margins.right() - 4);
  const qreal ratio = devicePixelRatioF();
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    const double points = page->page_rect().width();
    // A PDF point is 1/72 inch, so this resolution makes the page exactly width * ratio pixels
    // wide. For a page of 612 points, width 918 and ratio 2 it is 72 * 918 * 2 / 612 = 216 dpi,
    // giving 1836 pixels that show as 918 after setDevicePixelRatio. A page without a width falls
    // back to 72 dpi.
    const double dpi = points > 0 ? 72.0 * width * ratio / points : 72.0;
    poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    if (!image.is_valid()) continue;
    QImage picture(reinterpret_cast<const uchar*>(image.const_data()), image.width(), image.height(),
                   image.bytes_per_row(), QImage::Format_ARGB32);
    // The QImage above only borrows poppler's pixels, which go away with image at the end of this
    // pass, so a deep copy is taken.
    QImage copy = picture.copy();
    copy.setDevicePixelRatio(ratio);
    auto* label = new QLabel(pages_);
    label->setPixmap(QPixmap::fromImage(copy));
    label->setAlignment(Qt::AlignHCenter);
    layout_->addWidget(label);
  }
  layout_->addStretch(1);
}

// An empty document means the bundled terms.
PdfReaderViewController::PdfReaderViewController(platform::rx::SchedulerPtr genericScheduler, QByteArray document)
    : BaseViewController(std::move(genericScheduler), "PdfReaderViewController"),
      document_(document.isEmpty() ? termsOfServiceDocument() : std::move(document)) {
  runningInMac = true;
}

void PdfReaderViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("pdfReaderScreen"));
  auto* lay = new QVBoxLayout(root);
  errorLabel = new NoticeBox(NoticeBox::Tone::error, root);
  documentView = new PdfDocumentView(root);
  lay->addWidget(errorLabel);
  lay->addWidget(documentView, 1);
  setView(root);
}

void PdfReaderViewController::setupViews() {
  setTitle(platform::strings::localized("terms_of_service"));
  NavBarWithLogoView::installAsTitleView(navigationItem(), view());
  addCloseButton(true, true, true);
  // The document is the screen's first stop: a screen reader hears what it is.
  documentView->setAccessibleName(QString::fromStdString(platform::strings::localized("terms_of_service")));
  if (!documentView->setDocument(document_)) errorLabel->showText(authText("terms_of_service_could_not_be_shown"));
}

void PdfReaderViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Pushed over the sign-up, whose bar is hidden: the window's Go back is this screen's,
  // so that it leaves the document and not the screen under it.
  if (presentationStyle != ViewControllerPresentation::viaNavigationStack) return;
  if (auto* toolbar = sceneToolbarController()) {
    // Cleared first, so that Go back is the only item and its action belongs to this screen.
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  }
}

TermsOfServiceViewController::TermsOfServiceViewController(platform::rx::SchedulerPtr genericScheduler,
                                                           std::shared_ptr<TermsOfServiceAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "TermsOfServiceViewController"), tosAdapter(std::move(adapter)) {
  runningInMac = true;
}

TermsOfServiceViewController::~TermsOfServiceViewController() = default;

void TermsOfServiceViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("termsOfServiceScreen"));
  auto* lay = new QVBoxLayout(root);
  documentView = new PdfDocumentView(root);
  lay->addWidget(documentView, 1);
  auto* row = new QHBoxLayout;
  tosAcceptanceCheckbox = new QCheckBox(root);
  tosAcceptanceCheckbox->setObjectName(QStringLiteral("tosAcceptanceCheckbox"));
  termsAndConditionsLabel = new LinkLabel(root);
  termsAndConditionsLabel->setObjectName(QStringLiteral("termsAndConditionsLabel"));
  acceptButton = new QPushButton(root);
  acceptButton->setObjectName(QStringLiteral("acceptButton"));
  acceptButton->setDefault(true);
  row->addWidget(tosAcceptanceCheckbox);
  row->addWidget(termsAndConditionsLabel, 1);
  row->addWidget(acceptButton);
  lay->addLayout(row);
  errorLabel = new NoticeBox(NoticeBox::Tone::error, root);
  errorLabel->setObjectName(QStringLiteral("errorLabel"));
  lay->addWidget(errorLabel);
  setView(root);
}

void TermsOfServiceViewController::setupViews() {
  setTitle(platform::strings::localized("terms_of_service"));
  setTermsSentence(termsAndConditionsLabel);
  QObject::connect(termsAndConditionsLabel, &QLabel::linkActivated, view(), [this] { didTapOnTermsAndConditions(); });
  documentView->setAccessibleName(QString::fromStdString(platform::strings::localized("terms_of_service")));
  acceptButton->setText(authText("title_accept"));
  // Starts disabled to match the unticked box; the toggled handler in configureBindings enables
  // it.
  acceptButton->setEnabled(false);
  if (!documentView->setDocument(termsOfServiceDocument()))
    errorLabel->showText(authText("terms_of_service_could_not_be_shown"));
}

void TermsOfServiceViewController::configureBindings() {
  auto weak = std::weak_ptr<TermsOfServiceViewController>(
      std::static_pointer_cast<TermsOfServiceViewController>(weakSelf().lock()));
  QWidget* v = view();
  QObject::connect(tosAcceptanceCheckbox, &QCheckBox::toggled, v, [this](bool on) {
    errorLabel->clear();
    acceptButton->setEnabled(on);
  });
  QObject::connect(acceptButton, &QPushButton::clicked, v, [this] {
    // Checks the box itself, so acceptance does not rest on the button's enabled state alone.
    if (!tosAcceptanceCheckbox->isChecked()) {
      errorLabel->showText(authText("must_agree_to_terms_of_service"));
      return;
    }
    // Turned off before the request goes out, so that a double click does not send it twice. A
    // failure turns it on again below.
    acceptButton->setEnabled(false);
    showLoadingMessage(LoadingMessage::saving);
    tosAdapter->acceptTermsOfService();
  });
  tosAdapter->acceptanceResultRelay.asObservable()
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([weak](const Outcome<UserViewModel>& result) {
        auto self = weak.lock();
        if (!self || !self->view()) return;
        self->showLoadingMessage(LoadingMessage::hide);
        if (result.isSuccess()) return;  // the onboarding moves on
        // Follows the box and not simply true, since the user may have unticked it while the
        // request ran.
        self->acceptButton->setEnabled(self->tosAcceptanceCheckbox->isChecked());
        self->errorLabel->showText(shownFailureText(result.error()));
      })
      .disposed(disposeBag);
}

// Opens the web page, as the bundled document is already on this screen.
void TermsOfServiceViewController::didTapOnTermsAndConditions() { openLink(termsOfServiceUrl()); }

void TermsOfServiceViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // Assigning a fresh bag releases the old one and the subscriptions the adapter kept in it. The
  // screen's own disposeBag, which holds the result subscription, is a different one and stays.
  tosAdapter->disposeBag = platform::rx::DisposeBag();
}

void TermsOfServiceViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  tosAdapter->disposeBag = platform::rx::DisposeBag();
}

}  // namespace tavrine
