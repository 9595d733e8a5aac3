#pragma once
// The choice of an import file's format: the ten formats with their icons,
// the file's current one ticked. A choice is handed back 200 ms later and
// the screen closes; closing without a choice hands back nothing. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/modules/import/adapters/FileTypeSelectionAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

class QListWidget;

namespace tavrine {

class FileTypeSelectionViewController : public BaseViewController {
  Q_OBJECT
 public:
  FileTypeSelectionViewController(platform::rx::SchedulerPtr genericScheduler,
                                  std::shared_ptr<FileTypeSelectionAdapter> adapter);

  const std::shared_ptr<FileTypeSelectionAdapter> fileTypeSelectionAdapter;
  std::function<void(const ImportFileViewModel&)> fileTypeSelectionObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  QPointer<QListWidget> mainView;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;
};

}  // namespace tavrine
