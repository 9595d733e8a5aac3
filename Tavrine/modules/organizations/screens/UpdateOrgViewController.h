#pragma once
// The settings form of the selected organisation over UpdateOrgAdapter: its
// name and two organisation-wide switches (and, in debug builds, its
// payment-customer id). Every changed name it saves goes to the opener's
// name observer; a successful save closes it. GUI thread only.

#include <functional>
#include <memory>
#include <string>

#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

namespace tavrine {

class UpdateOrgAdapter;

class UpdateOrgViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  UpdateOrgViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<UpdateOrgAdapter> adapter);
  ~UpdateOrgViewController() override;

  const std::shared_ptr<UpdateOrgAdapter> updateOrgAdapter;
  std::function<void(const EntityPayload&)> addressCreationObserver;
  std::function<void(const std::string&)> orgNameChangedObserver;
  ViewPurpose viewPurpose = ViewPurpose::create;

  void didSelectDone() override;
  void viewWillDismiss() override;

 protected:
  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
};

}  // namespace tavrine
