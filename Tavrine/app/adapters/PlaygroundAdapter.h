#pragma once
// The layout playground's adapter: the samples of its eight kinds of item sizing,
// made once per opening from random filler words, random pattern avatars and a
// few fixed paragraphs, handed to the screen as snapshots.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/key/metadata/PlaceholderContentViewModel.h"
#include "Tavrine/ui_kit/forms/PlaygroundSizes.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// A title row's text and a separator's id.
struct PlaygroundTitle {
  std::string titleText;
  friend bool operator==(const PlaygroundTitle&, const PlaygroundTitle&) = default;
};
struct PlaygroundSeparator {
  std::string id;
  friend bool operator==(const PlaygroundSeparator&, const PlaygroundSeparator&) = default;
};
using PlaygroundItem =
    std::variant<PlaygroundTitle, PlaygroundSeparator, PlaceholderContentViewModel, TextEntryViewModel, UserActionViewModel>;

struct PlaygroundSnapshot {
  std::vector<std::pair<PlaygroundSection, std::vector<PlaygroundItem>>> sections;
};

// Some filler words, picked at random.
std::string placeholderWords(int count);

class PlaygroundAdapter : public std::enable_shared_from_this<PlaygroundAdapter> {
 public:
  explicit PlaygroundAdapter(platform::rx::SchedulerPtr genericScheduler);

  // Starts the reload stream and the one-time generation of the samples.
  void bind();
  PlaygroundSnapshot snapshot() const;

  const platform::rx::SchedulerPtr genericScheduler;
  std::vector<PlaceholderContentViewModel> dynamicWidthContent, fixedWidthContent, fractionalWidthContent,
      minimumWidthContent, centeredWidthContent, multiCenteredWidthContent;
  std::vector<TextEntryViewModel> fullWidthContent;
  std::vector<UserActionViewModel> fixedWidthFixedHeightContent;
  // Receives each snapshot, on the generic scheduler.
  std::function<void(const PlaygroundSnapshot&, bool animate)> dataSource;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::DisposeBag disposeBag;

 private:
  void generateContent();
};

}  // namespace tavrine
