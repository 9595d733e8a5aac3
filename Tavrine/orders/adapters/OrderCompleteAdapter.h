#pragma once
// The last page of the order wizard: once the page is ready it e-mails the
// order's confirmation to the signed-in user (none for a blank address; a
// failed e-mail does not stop the page) and, when the order carries a brief
// the project does not have yet, writes that brief into the project and
// stores the project as the selected one; then it says it is done. A brief
// that cannot be written goes to errorAlerts and the page still completes. The
// work runs once, however often the page becomes ready.
//
// Threads as BaseViewAdapter2; the e-mail and the write report on the network
// scheduler. Create with std::make_shared.

#include <functional>
#include <memory>
#include <string>

#include "Tavrine/data/DummyDbModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class EmailService;

class OrderCompleteAdapter : public BaseViewAdapter2<DummyDbModel, DummyViewModel, DummySection> {
 public:
  // Merge-writes the brief with the project's author and date of change.
  using UpdateBrief = std::function<platform::rx::Single<ProjectViewModel>(const ProjectViewModel&, const std::string&)>;
  using SaveSelectedProject = std::function<void(const ProjectViewModel&)>;

  OrderCompleteAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<const EmailService> emailService, UpdateBrief updateBrief,
                       SaveSelectedProject saveSelectedProject,
                       std::shared_ptr<const CurrencyFormatter> currencyFormatter,
                       // The placeholder records' provider: the page keeps no records of its own.
                       std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholderProvider = nullptr);
  ~OrderCompleteAdapter() override;

  const std::shared_ptr<const EmailService> emailService;
  const UpdateBrief updateBrief;
  const SaveSelectedProject saveSelectedProject;
  const std::shared_ptr<const CurrencyFormatter> currencyFormatter;
  OrderViewModel formOrder = OrderViewModel::makeEmpty("");
  const platform::rx::PublishRelay<bool> postProcessingCompletedRelay;

  std::vector<AnyHashable> items(DummySection) override { return {}; }
  void bind() override;

  // The receiver's name of the confirmation: "not_available" for an anonymous or placeholder user.
  std::string receiverName() const;
};

}  // namespace tavrine
