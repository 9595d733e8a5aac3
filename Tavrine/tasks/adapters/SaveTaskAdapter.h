#pragma once
// The naming step at the end of a task wizard: a name field, a footer that
// explains it, save-and-finish and cancel. It builds and stores nothing: the
// host takes the name from didSaveTaskWithName and the cancel request from
// cancelFlowRelay. A name of spaces only counts as given.
// Threads: the cells report on the main thread; the name is behind a lock of
// its own, the relays are thread-safe.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SectionLayout.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

enum class SaveTaskSection : int { taskName, taskNameFooter, saveTask, cancelFlow };

// None above the last case (or below the first).
std::optional<SaveTaskSection> saveTaskSection(int rawValue);
// Full-width rows; desktop heights (tablet sizes x 0.77).
platform::ui::SectionLayout rowLayout(SaveTaskSection section);

class SaveTaskAdapter : public BaseNonSpecializedAdapter,
                        public EntityNameDelegate,
                        public EntityTransactionDelegate,
                        public WizardInteractionDelegate,
                        public std::enable_shared_from_this<SaveTaskAdapter> {
 public:
  const platform::rx::BehaviorRelay<bool> validFormSubject{false};
  const platform::rx::PublishRelay<std::vector<platform::ui::IndexPath>> reloadRowsRelay;
  const platform::rx::PublishRelay<std::string> didSaveTaskWithName;
  const platform::rx::PublishRelay<bool> cancelFlowRelay;

  std::string formTaskName() const;

  static constexpr int numberOfSections() { return 4; }
  static int numberOfItems(int section) { return saveTaskSection(section) ? 1 : 0; }
  // The row of the index path's section; an empty value outside the four sections.
  platform::ui::AnyHashable viewModel(platform::ui::IndexPath path) const;
  static std::string reuseIdentifier(platform::ui::IndexPath path);

  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didRequestToCreateOrUpdate() override;
  void didRequestToCancelFlow() override;

 private:
  mutable platform::Mutex nameMutex_;
  std::string formTaskName_ GUARDED_BY(nameMutex_);
};

}  // namespace tavrine
