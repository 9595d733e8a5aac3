#pragma once
// The layout playground for developers: eight kinds of item sizing, each
// under a title row with sample items and a separator. The samples are made
// once per opening from random filler words, random pattern avatars and a few
// fixed paragraphs, so that items of different lengths show how each sizing
// reacts. No menu offers it; code opens it directly.

#include <QPointer>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/app/adapters/PlaygroundAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/forms/PlaygroundSizes.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"

class QVBoxLayout;

namespace tavrine {

class PlaygroundViewController : public BaseViewController {
  Q_OBJECT
 public:
  PlaygroundViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<PlaygroundAdapter> adapter);
  ~PlaygroundViewController() override;

  const std::shared_ptr<PlaygroundAdapter> playgroundAdapter;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void apply(const PlaygroundSnapshot& snapshot);
  QPointer<QVBoxLayout> sections_;
};

}  // namespace tavrine
