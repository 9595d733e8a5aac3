/*
 * Lays out an error card, fills it through configure and passes a click on its button to the
 * delegate.
 */
#include "Tavrine/ui_kit/ErrorResultView.h"

#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "platform/strings/Strings.h"

namespace tavrine {

ErrorResultView::ErrorResultView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(20), scaledPoints(20), scaledPoints(20), scaledPoints(20));
  column->setSpacing(scaledPoints(12));
  errorImage = new QLabel(this);
  errorImage->setAlignment(Qt::AlignCenter);
  errorTextLabel = new QLabel(this);
  errorTextLabel->setWordWrap(true);
  errorTextLabel->setAlignment(Qt::AlignCenter);
  errorTextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorActionButton = new QPushButton(this);
  errorActionButton->setDefault(true);
  // Hidden until configure brings an action title.
  errorActionButton->hide();
  // With the matching stretch at the end, this keeps the card's content centred vertically when
  // the view is taller than it needs.
  column->addStretch(1);
  column->addWidget(errorImage);
  column->addWidget(errorTextLabel);
  column->addWidget(errorActionButton, 0, Qt::AlignHCenter);
  column->addStretch(1);
  connect(errorActionButton, &QPushButton::clicked, this, [this] { didClickOnActionButton(); });
  // Shown before it is filled, the card still reads as an error.
  errorTextLabel->setText(QString::fromStdString(platform::strings::localized("common_error")));
}

void ErrorResultView::configure(const std::string& text, const std::optional<std::string>& imageName,
                                const std::optional<std::string>& actionTitle) {
  errorTextLabel->setText(QString::fromStdString(text));
  if (imageName) errorImage->setPixmap(assetImage(*imageName, scaledPoints(96)));
  // A missing title also empties the text, so a reused card holds no stale title behind the hidden
  // button.
  errorActionButton->setText(actionTitle ? QString::fromStdString(*actionTitle) : QString());
  errorActionButton->setVisible(actionTitle.has_value());
}

void ErrorResultView::didClickOnActionButton() {
  // The card does not keep its delegate alive; a click after the delegate has gone, or before one
  // is set, does nothing.
  if (auto d = delegate.lock()) d->didTakeActionUponError();
}

}  // namespace tavrine
