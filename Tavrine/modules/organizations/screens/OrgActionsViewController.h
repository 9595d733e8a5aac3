#pragma once
// The hub of the selected organisation over OrgActionsAdapter: a grid of
// tiles (API keys, settings, billing address) as many to a row as the width
// holds; a tile opens its screen in the same navigation stack. The title
// follows the organisation's name, also when the settings form renames it.
// GUI thread only.

#include <functional>
#include <memory>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/GenericScreens.h"

namespace tavrine {

class OrgActionsAdapter;
class UpdateOrgViewController;

// A tile: the icon above its title.
class OrgActionTileCell : public ActionCell {
  Q_OBJECT
 public:
  void buildLayout();
};

class OrgActionsViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  using ScreenFactory = std::function<std::shared_ptr<BaseViewController>()>;
  using UpdateOrgFactory = std::function<std::shared_ptr<UpdateOrgViewController>()>;

  // Factories left empty open nothing.
  OrgActionsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<OrgActionsAdapter> adapter,
                           ScreenFactory manageApiKeysVCFactory, ScreenFactory manageBillingAddressVCFactory,
                           UpdateOrgFactory updateOrgVCFactory, ScreenFactory manageMembersVCFactory);
  ~OrgActionsViewController() override;

  const std::shared_ptr<OrgActionsAdapter> orgActionAdapter;
  const ScreenFactory manageApiKeysVCFactory;
  const ScreenFactory manageBillingAddressVCFactory;
  const UpdateOrgFactory updateOrgVCFactory;
  const ScreenFactory manageMembersVCFactory;

  // The width a tile takes: 125 points, scaled for the desktop.
  static int tileSize();
  void didSelectSync(QObject* sender) override;
  void viewWillDismiss() override;

 protected:
  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;

 private:
  void configureCollectionView();
  void open(int action);
  void push(const std::shared_ptr<BaseViewController>& screen, ViewWorkflow workflow);
  void applyTitle(const std::string& name);
};

}  // namespace tavrine
