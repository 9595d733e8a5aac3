#include "Tavrine/ui_kit/controls/Frames.h"

#include <QHBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"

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
  row->addWidget(titleImage);
  row->addWidget(titleLabel);
}

NavBarView* NavBarView::loadFromNib() { return new NavBarView; }

int NavBarView::titleImageWidth() const { return titleImage->isHidden() ? 0 : titleImage->width(); }

void NavBarView::setTitle(const std::string& title, bool keepsTitleImage) {
  titleLabel->setText(QString::fromStdString(title));
  titleLabel->adjustSize();
  if (!keepsTitleImage) {
    titleImage->clearImage();
    titleImage->hide();
  }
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
