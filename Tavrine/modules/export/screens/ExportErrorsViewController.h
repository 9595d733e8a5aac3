#pragma once
// The issues list of a finished export: one card per failed file or per key
// with failed documents, each with the message of every failed part.
// Read-only; thin over ExportErrorsAdapter. GUI thread.

#include <QPointer>
#include <memory>

#include "Tavrine/modules/export/adapters/ExportErrorsAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QVBoxLayout;

namespace tavrine {

class ExportErrorsViewController : public BaseViewController {
  Q_OBJECT
 public:
  ExportErrorsViewController(std::shared_ptr<ExportErrorsAdapter> adapter, platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<ExportErrorsAdapter> exportErrorsAdapter;
  QPointer<QVBoxLayout> rowsLayout;

  void setupViews() override;
  // Builds the rows from the adapter again.
  void reloadRows();

 protected:
  void loadView() override;
};

}  // namespace tavrine
