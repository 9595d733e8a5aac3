#pragma once
// The results of an import: one row per file with its language, format and
// outcome, the items that could not be read, and an information button on
// partial and rejected files. GUI thread.

#include <QPointer>
#include <memory>

#include "Tavrine/modules/import/adapters/ImportResultsAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QScrollArea;

namespace tavrine {

class ImportResultsViewController : public BaseViewController {
  Q_OBJECT
 public:
  ImportResultsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ImportResultsAdapter> adapter);
  const std::shared_ptr<ImportResultsAdapter> importResultsAdapter;
  QPointer<QScrollArea> scrollArea;
  QPointer<QWidget> rows;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;
};

}  // namespace tavrine
