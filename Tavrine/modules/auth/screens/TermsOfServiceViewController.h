#pragma once
// The terms of service, shipped with the program as a PDF and drawn with
// poppler: a reader screen of its own, and the acceptance screen of a
// signed-in user whose record has no acceptance date (the sentence, the
// check box and the accept button over TermsOfServiceAdapter).
// GUI thread only.

#include <QByteArray>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/LinkLabel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrine {

class NoticeBox;
class TermsOfServiceAdapter;

// The terms as the program ships them; empty when missing.
QByteArray termsOfServiceDocument();

// The pages of a PDF one below the other, fitted to the width.
class PdfDocumentView final : public QScrollArea {
  Q_OBJECT
 public:
  explicit PdfDocumentView(QWidget* parent = nullptr);
  // False when the bytes are no readable PDF; the view then shows nothing.
  bool setDocument(const QByteArray& pdf);
  int pageCount() const { return pageCount_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QByteArray pdf_;
  int pageCount_ = 0;
  int renderedWidth_ = 0;
  QWidget* pages_;
  QVBoxLayout* layout_;
};

class PdfReaderViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit PdfReaderViewController(platform::rx::SchedulerPtr genericScheduler, QByteArray document = {});
  QPointer<PdfDocumentView> documentView;
  QPointer<NoticeBox> errorLabel;

 protected:
  void loadView() override;
  void setupViews() override;
  void viewWillAppear(bool animated) override;

 private:
  QByteArray document_;
};

class TermsOfServiceViewController : public BaseViewController {
  Q_OBJECT
 public:
  TermsOfServiceViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<TermsOfServiceAdapter> adapter);
  ~TermsOfServiceViewController() override;

  const std::shared_ptr<TermsOfServiceAdapter> tosAdapter;
  QPointer<PdfDocumentView> documentView;
  QPointer<LinkLabel> termsAndConditionsLabel;
  QPointer<QCheckBox> tosAcceptanceCheckbox;
  QPointer<QPushButton> acceptButton;
  QPointer<NoticeBox> errorLabel;

  Q_INVOKABLE void didTapOnTermsAndConditions();

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewDidDisappear(bool animated) override;
  void viewWillDismiss() override;
};

}  // namespace tavrine
