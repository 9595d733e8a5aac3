#pragma once
// The reading options of one import file, as far as its format offers them;
// Save hands the changed file back and closes, Close hands back nothing.
// GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/modules/import/adapters/ImportOptionsAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QScrollArea;

namespace tavrine {

class ExternalLinkOpener;

class ImportOptionsViewController : public BaseViewController {
  Q_OBJECT
 public:
  ImportOptionsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ImportOptionsAdapter> adapter);

  const std::shared_ptr<ImportOptionsAdapter> importOptionAdapter;
  std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  std::optional<std::string> importOptionsUrl;
  std::function<void(const ImportFileViewModel&)> importOptionSelectionObserver;
  QPointer<QScrollArea> scrollArea;
  QPointer<QWidget> form;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  Q_INVOKABLE void didSelectDone() override;
  // Hands the file with its chosen options back, then leaves.
  Q_INVOKABLE void didTapSaveAndDismissButton() override;
  Q_INVOKABLE void didSelectHelp(QObject* sender) override;

 protected:
  void loadView() override;

 private:
  void render(const std::vector<ImportOptionsGroup>& groups);
};

}  // namespace tavrine
