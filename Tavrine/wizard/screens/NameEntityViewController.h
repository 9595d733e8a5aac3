#pragma once
// The small screen of a wizard that asks for a name (a filter, an export
// template, a task): one name field and a footer from its NameEntityAdapter.
// It reports forward and back to the wizard through entityNameObserver and
// never closes itself: the wizard decides. GUI thread, except that in the
// filter editor every edited name is reported from the generic scheduler.

#include <functional>
#include <memory>

#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

namespace tavrine {

class NameEntityAdapter;

class NameEntityViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  NameEntityViewController(std::shared_ptr<NameEntityAdapter> adapter, platform::rx::SchedulerPtr genericScheduler);

  ViewPurpose viewPurpose = ViewPurpose::inspect;
  const std::shared_ptr<NameEntityAdapter> nameEntityAdapter;
  std::function<void(const EntityPayload&)> entityNameObserver;

  // The payloads the wizard receives: the form's name going forward, or back.
  EntityPayload forwardPayload() const;
  EntityPayload backPayload() const;

  void didSelectDone() override;
  void didSelectBack() override;

 protected:
  void setupViews() override;
  void configureBindings() override;
  virtual void configureCollectionView();
  virtual void configureTitleAndButtons();
};

}  // namespace tavrine
