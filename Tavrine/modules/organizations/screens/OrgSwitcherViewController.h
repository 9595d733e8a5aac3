#pragma once
// The organisation switcher: the signed-in user's organisations in a
// searchable list over OrgSwitcherAdapter. Choosing a row selects that
// organisation and, when the opener listens, closes the screen and hands it
// over; the bottom bar explains a missing organisation and, when the user may
// add one, opens the create form in the same navigation stack. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/modules/organizations/adapters/OrgSwitcherAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/rx/PublishRelay.h"

class QLabel;
class QPushButton;

namespace platform::ui {
class SearchBar;
}

namespace tavrine {

class CreateOrgViewController;

// A row of the switcher: the name, its search match in bold, and a check mark
// on the selected organisation.
class SideMenuSelectorCell : public BaseCollectionViewCell, public OrganizationRowCell {
  Q_OBJECT
 public:
  QPointer<QLabel> titleLabel, selectionIndicator;
  void buildLayout();
  void configure(const OrganizationViewModel& organization) override;
  void setSelected(bool selected) override;
  void prepareForReuse() override;
};

class OrgSwitcherViewController : public BaseViewController {
  Q_OBJECT
 public:
  using CreateOrgFactory = std::function<std::shared_ptr<CreateOrgViewController>()>;

  OrgSwitcherViewController(std::shared_ptr<OrgSwitcherAdapter> adapter, platform::rx::SchedulerPtr genericScheduler,
                            CreateOrgFactory createOrgVCFactory);
  ~OrgSwitcherViewController() override;

  const std::shared_ptr<OrgSwitcherAdapter> orgSelectionAdapter;
  const CreateOrgFactory createOrgVCFactory;
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;
  // Set by the opener; receives the chosen organisation once the screen closes.
  std::function<void(const OrganizationViewModel&)> orgSelectionObserver;

  QPointer<platform::ui::SearchBar> searchBar;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<QLabel> orgListFootNote, orgSwitcherTitleLabel;
  QPointer<QWidget> orgSwitcherTitleContainer;
  QPointer<QPushButton> addNewOrgButton, moreInfoButton;

  void showCreateOrganization();
  void viewWillDismiss() override;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void configureTable();
  void configureTitle();
  void configureAddNewOrgButton();
  void configureMoreInfo();
  std::weak_ptr<OrgSwitcherViewController> weakScreen();
};

}  // namespace tavrine
