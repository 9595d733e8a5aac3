/*
 * Shows the available formats as a list and passes the chosen row to the adapter. The answer comes
 * back through the adapter's fileTypeSelectionRelay, reaches fileTypeSelectionObserver after a
 * delay, and then the view closes. Rows follow the order of availableFileTypes, so a row number
 * stands for a format throughout. The list must exist before setupViews fills it, and be filled
 * before configureBindings ticks a row.
 */
#include "Tavrine/modules/import/screens/FileTypeSelectionViewController.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/import/model/ImportFormats.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace rx = platform::rx;

FileTypeSelectionViewController::FileTypeSelectionViewController(rx::SchedulerPtr genericScheduler,
                                                                 std::shared_ptr<FileTypeSelectionAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "FileTypeSelectionViewController"),
      fileTypeSelectionAdapter(std::move(adapter)) {}

void FileTypeSelectionViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Both widgets are children of root, which deletes them with itself.
  mainView = new QListWidget(root);
  mainView->setObjectName(QStringLiteral("fileTypeList"));
  mainView->setAccessibleName(QString::fromStdString(platform::strings::localized("title_file_type")));
  mainView->setSelectionMode(QAbstractItemView::SingleSelection);
  mainView->setUniformItemSizes(true);
  column->addWidget(mainView, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  column->addWidget(macStyleBottomBar);
  setView(root);
}

void FileTypeSelectionViewController::setupViews() {
  const int height = int(macIdiomScale(45));
  const int iconSize = int(macIdiomScale(22));
  mainView->setIconSize(QSize(iconSize, iconSize));
  // Passing mainView to the constructor appends the item, which keeps row and index equal. The
  // same height for each row fits the uniform item sizes set in loadView.
  for (const auto format : fileTypeSelectionAdapter->availableFileTypes) {
    auto* item = new QListWidgetItem(QIcon(assetImage(std::string(iconName(format)), iconSize)),
                                     QString::fromStdString(description(format)), mainView);
    item->setSizeHint(QSize(0, height));
  }
  addCloseButton(true, true, true);
  // A choice hands itself back; there is nothing to confirm.
  if (macStyleBottomBar) macStyleBottomBar->primaryButton->hide();
}

void FileTypeSelectionViewController::configureBindings() {
  // The subscription sits in this object's own disposeBag, so a strong pointer in it would keep
  // the controller alive in a cycle. shared_from_this needs a controller already owned by a
  // shared_ptr, so this can't run from the constructor.
  std::weak_ptr<BaseViewController> weakBase = std::static_pointer_cast<BaseViewController>(shared_from_this());
  auto self = [weakBase] { return std::static_pointer_cast<FileTypeSelectionViewController>(weakBase.lock()); };
  const auto main = rx::MainScheduler::instance();
  fileTypeSelectionAdapter->fileTypeSelectionRelay.asObservable()
      .observeOn(main)
      .delay(std::chrono::milliseconds(200), main)
      .subscribe([self](const ImportFileViewModel& file) {
        // The locked pointer keeps the controller alive through the observer call and closeView;
        // if it went away during the delay, nothing is handed back.
        auto me = self();
        if (!me) return;
        if (me->fileTypeSelectionObserver) me->fileTypeSelectionObserver(file);
        me->closeView(nullptr);
      })
      .disposed(disposeBag);
  // Ticks the file's current format; no tick for a file without one.
  const auto pre = fileTypeSelectionAdapter->preselectedRow();
  for (int row = 0; row < mainView->count(); ++row) {
    auto* item = mainView->item(row);
    const bool ticked = pre && *pre == row;
    item->setData(Qt::AccessibleDescriptionRole, ticked ? QStringLiteral("selected") : QString());
    // The checkmark takes the place of the format's own icon. Setting the current row emits
    // neither itemClicked nor itemActivated, so the preselection doesn't count as a choice.
    if (ticked) {
      item->setIcon(platform::ui::symbolIcon("checkmark"));
      mainView->setCurrentRow(row);
    }
  }
  std::weak_ptr<FileTypeSelectionAdapter> weak = fileTypeSelectionAdapter;
  connect(mainView, &QListWidget::itemClicked, this, [this, weak](QListWidgetItem* item) {
    if (auto adapter = weak.lock()) adapter->selectFileType(mainView->row(item));
  });
  // Activation also covers a choice made with the platform's activation key, without the mouse.
  connect(mainView, &QListWidget::itemActivated, this, [this, weak](QListWidgetItem* item) {
    if (auto adapter = weak.lock()) adapter->selectFileType(mainView->row(item));
  });
}

void FileTypeSelectionViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // The adapter is shared and may outlive this view, so its subscriptions are dropped here by
  // replacing the bag.
  fileTypeSelectionAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
