/*
 * Builds and fills the row shown when a list has no items: an icon, a message and an action button
 * stacked in one column. buildLayout creates the widgets and connects the button once, and has to
 * run before configure, which writes into them. configure also stores the action and the delegate,
 * and a later click goes through didTapOnAction to that delegate.
 */
#include "Tavrine/ui_kit/rows/ResultViews.h"

#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AccessibleNotices.h"

namespace tavrine {

namespace {

TavrineButton* actionButtonIn(QWidget* parent) {
  auto* b = new TavrineButton(parent);
  b->setNormalBackgroundColor(kitColor("color_primary_blue"));
  b->setTextColor(Qt::white);
  b->setCornerRadius(scaledPoints(8));
  b->hide();
  return b;
}

}  // namespace

void EmptyResultCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(15), scaledPoints(15), scaledPoints(15));
  resultImage = new QLabel(this);
  resultImage->setAlignment(Qt::AlignCenter);
  resultText = new TavrineLabel(this);
  resultText->setWordWrap(true);
  resultText->setAlignment(Qt::AlignCenter);
  resultText->setForegroundRole(QPalette::PlaceholderText);
  actionButton = actionButtonIn(this);
  // "No keys match this filter." is heard as it shows.
  platform::ui::markAsNotice(resultText);
  column->addWidget(resultImage);
  column->addWidget(resultText);
  column->addWidget(actionButton, 0, Qt::AlignHCenter);
  connect(actionButton, &QPushButton::clicked, this, [this] { didTapOnAction(); });
  drawsSelection = false;
}

void EmptyResultCCell::configure(const EmptyResultViewModel& model, std::weak_ptr<EmptyResultActionDelegate> d) {
  // Compared before the text is overwritten, so configuring the row again with the same message
  // does not announce it a second time.
  const bool changed = resultText->text() != qs(model.resultText);
  resultText->setText(qs(model.resultText));
  if (changed) platform::ui::announceNotice(resultText);
  if (model.iconName) {
    resultImage->setPixmap(assetImage(*model.iconName, scaledPoints(64)));
  } else {
    resultImage->clear();
  }
  resultImage->setVisible(model.iconName.has_value());
  actionButton->setText(model.emptyResultAction ? qs(name(*model.emptyResultAction)) : QString());
  actionButton->setVisible(model.emptyResultAction.has_value());
  action = model.emptyResultAction;
  delegate = std::move(d);
}

void EmptyResultCCell::didTapOnAction() {
  // A tap does nothing when the model named no action, or when the weakly held delegate is already
  // gone.
  if (!action) return;
  if (auto d = delegate.lock()) d->didSelectEmptyResultAction(*action);
}

}  // namespace tavrine
