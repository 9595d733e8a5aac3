#include "Tavrine/ui_kit/controls/Frames.h"

#include <QHBoxLayout>
#include <QLabel>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/ui/NavigationItem.h"

namespace tavrine {

NavBarView::NavBarView(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(scaledPoints(6));
  titleImage = new ImageView(this, scaledPoints(22));
  titleImage->setImageName("icon_app_logo");
  titleLabel = new TavrineLabel(this);
  QFont bold = titleLabel->font();
  bold.setBold(true);
  titleLabel->setFont(bold);
  // In a column narrower than the title the label ends in an ellipsis rather than
  // running past the bar's edge.
  titleLabel->setMinimumWidth(scaledPoints(24));
  row->addWidget(titleImage);
  row->addWidget(titleLabel);
}

NavBarView* NavBarView::loadFromNib() { return new NavBarView; }

int NavBarView::titleImageWidth() const { return titleImage->isHidden() ? 0 : titleImage->width(); }

void NavBarView::setTitle(const std::string& title, bool keepsTitleImage) {
  titleLabel->setText(QString::fromStdString(title));
  titleLabel->setToolTip(titleLabel->text());
  titleLabel->adjustSize();
  if (!keepsTitleImage) {
    titleImage->clearImage();
    titleImage->hide();
  }
}

NavBarWithLogoView::NavBarWithLogoView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navBarWithLogoView"));
  setAccessibleName(QStringLiteral("tavrine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(scaledPoints(6));
  titleImage = new ImageView(this, scaledPoints(22));
  titleImage->setImageName("icon_app_logo");
  // The logo is the mark and the program's name beside it.
  auto* name = new QLabel(QStringLiteral("tavrine"), this);
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.15);
  name->setFont(bold);
  row->addWidget(titleImage);
  row->addWidget(name);
}

NavBarWithLogoView* NavBarWithLogoView::loadFromNib() { return new NavBarWithLogoView; }

void NavBarWithLogoView::installAsTitleView(platform::ui::NavigationItem& item, QWidget* owner) {
  auto* logo = loadFromNib();
  logo->setParent(owner);
  logo->hide();
  item.setTitleView(logo);
  // A bar that showed it deletes it with itself, and the item keeps only a plain
  // pointer: it must not be handed to the next bar.
  QObject::connect(logo, &QObject::destroyed, owner, [&item, logo] {
    if (item.titleView() == logo) item.setTitleView(nullptr);
  });
}

TavrineDocumentPicker::TavrineDocumentPicker(std::vector<std::string> contentTypes, bool /*asCopy*/) {
  request_.mode = platform::ui::FilePickerRequest::Mode::openFiles;
  request_.allowedExtensions = std::move(contentTypes);
}

void TavrineDocumentPicker::present(QWidget* parent, Callback didPickDocuments) const {
  platform::ui::FilePickerRequest request = request_;
  request.allowsMultiple = allowsMultipleSelection;
  // The picker answers with a copy of itself, tag included, once the user has chosen.
  platform::ui::FilePicker::present(parent, request,
                                    [picker = *this, done = std::move(didPickDocuments)](
                                        const std::vector<std::string>& paths) { done(picker, paths); });
}

}  // namespace tavrine
