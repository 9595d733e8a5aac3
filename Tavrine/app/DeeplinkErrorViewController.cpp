/*
 * Shows an icon, a title and a message centred in a column. loadView creates the empty labels, and
 * setupViews fills them from deeplinkError, or from general texts when there is none. As the error
 * is read just there, assigning it later does not change the labels.
 */
#include "Tavrine/app/DeeplinkErrorViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/AppColors.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

DeeplinkErrorViewController::DeeplinkErrorViewController(platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "DeeplinkErrorViewController") {}

void DeeplinkErrorViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(int(macIdiomScale(16)));
  eventImage = new QLabel;
  eventImage->setObjectName(QStringLiteral("eventImage"));
  eventImage->setAlignment(Qt::AlignCenter);
  titleLabel = new QLabel;
  titleLabel->setObjectName(QStringLiteral("titleLabel"));
  titleLabel->setAlignment(Qt::AlignCenter);
  QFont bold = titleLabel->font();
  bold.setBold(true);
  // The title is drawn at 1.3 times the default point size, so 10 points become 13.
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  titleLabel->setFont(bold);
  bodyLabel = new QLabel;
  bodyLabel->setObjectName(QStringLiteral("bodyLabel"));
  bodyLabel->setAlignment(Qt::AlignCenter);
  bodyLabel->setWordWrap(true);
  column->addWidget(eventImage);
  column->addWidget(titleLabel);
  column->addWidget(bodyLabel);
  setView(root);
}

// Icon, title and message each fall back separately in code, but all on the same condition: no
// error was set.
void DeeplinkErrorViewController::setupViews() {
  const auto l = [](const char* key) { return QString::fromStdString(platform::strings::localized(key)); };
  const std::string icon = deeplinkError ? deeplinkError->iconName : "icon_sad";
  // The program draws its own symbols; a name it has no drawing for gets the warning sign.
  const int size = int(macIdiomScale(96));
  QIcon image = platform::ui::symbolIcon(icon);
  if (image.isNull()) image = platform::ui::symbolIcon("exclamationmark.triangle");
  eventImage->setPixmap(image.pixmap(size, size));
  // Records the requested name, not the drawn one, so it still reads "icon_sad" when the warning
  // sign stands in for it.
  eventImage->setProperty("iconName", QString::fromStdString(icon));
  titleLabel->setText(deeplinkError ? QString::fromStdString(deeplinkError->title) : l("title_problem"));
  bodyLabel->setText(deeplinkError ? QString::fromStdString(deeplinkError->message)
                                   : l("notification_cannot_be_processed"));
  addCloseButton(true, true, false);
}

}  // namespace tavrine
