#pragma once
// The form that names a new organisation, over CreateOrgAdapter. In account
// set-up it fills the centre of the window, saves through its adapter and
// offers the set-up side menu (contact, sign-out); opened from the
// organisation switcher it hands the organisation to its observer and closes.
// GUI thread only.

#include <functional>
#include <memory>
#include <string>

#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

namespace tavrine {

class CreateOrgAdapter;
class ExternalLinkOpener;
class SetUpStepShell;

class CreateOrgViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  CreateOrgViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateOrgAdapter> adapter,
                          std::shared_ptr<ExternalLinkOpener> externalLinkOpener,
                          std::shared_ptr<const SetUpStepShell> setUpShell);
  ~CreateOrgViewController() override;

  const std::shared_ptr<CreateOrgAdapter> createOrgAdapter;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  const std::shared_ptr<const SetUpStepShell> setUpShell;
  std::function<void(const EntityPayload&)> entityModificationObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  void setNavigationTitle(const std::string& text);
  void didSelectDone() override;
  void viewWillDismiss() override;
  void didClickOnSidebarMenu(QObject* sender) override;

 protected:
  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewDidDisappear(bool animated) override;

 private:
  void setupCollectionView();
  void setupNavigationItems();
  void handleSideMenuAction(int action);
  void cleanUp();
  platform::rx::DisposeBag signOut_;
  bool showsProgress_ = false;
};

}  // namespace tavrine
