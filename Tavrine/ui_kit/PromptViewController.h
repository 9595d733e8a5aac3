#pragma once
// A compact list of actions for one item: the user picks a row, the prompt closes and
// tells its presenter which action was chosen for which item.

#include <functional>
#include <optional>
#include <vector>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/PromptAction.h"
#include "platform/rx/PublishSubject.h"
#include "platform/ui/AnyHashable.h"

namespace tavrine {

class PromptCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> label, image;
  void buildLayout();
  void configure(PromptAction action);
  static int rowHeight() { return 35; }  // 34.65 rounded; off the tablet idiom
};

class PromptViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit PromptViewController(platform::rx::SchedulerPtr scheduler)
      : BaseViewController(std::move(scheduler), "PromptViewController") {}

  QPointer<platform::ui::CollectionView> mainView;
  const platform::rx::PublishSubject<PromptAction> promptSelectionSubject;
  std::vector<PromptAction> allowedActions;
  std::optional<platform::ui::AnyHashable> actionPayload;
  std::function<void(PromptAction, const platform::ui::AnyHashable&)> promptSelectionObserver;

  void setupViews() override;
  void configureBindings() override;

 protected:
  void loadView() override;
};

}  // namespace tavrine
