#pragma once
// The file-format step of the export-template wizard over its adapter: the formats
// by environment, Next with the one picked (enabled once there is one) and Go back.
// GUI thread.

#include <memory>

#include "Tavrine/wizard/adapters/FileFormatsAdapter.h"
#include "Tavrine/wizard/screens/WizardStepScreen.h"

namespace platform::ui {
class CollectionViewCell;
}

namespace tavrine {

// The list's cell at `path` filled from the adapter's row there.
void bindFileFormatCell(const std::shared_ptr<FileFormatsAdapter>& adapter, platform::ui::CollectionViewCell& cell,
                        platform::ui::IndexPath path);

class FileFormatsViewController : public WizardStepScreen {
  Q_OBJECT
 public:
  FileFormatsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FileFormatsAdapter> adapter);

  const std::shared_ptr<FileFormatsAdapter> fileFormatsAdapter;
  // The wizard's form adapter hears forward and back here.
  std::function<void(const EntityPayload&)> fileFormatsSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  void didSelectBack() override;
  void didSelectToGoForwardInWizard(QObject* sender) override;
  void didSelectToGoBackInWizard(QObject* sender) override;
  void viewWillDismiss() override;

 protected:
  const std::function<void(const EntityPayload&)>& stepObserver() const override {
    return fileFormatsSelectionObserver;
  }
  void rebuildTitleAndButtons() override { setupTitleAndButtons("file_formats"); }
};

}  // namespace tavrine
