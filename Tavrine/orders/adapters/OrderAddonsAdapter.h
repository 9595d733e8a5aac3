#pragma once
// The add-ons page of the order wizard: what every order includes, the one
// optional add-on (the professional level) and the project brief for the
// translators, which starts as the project's stored brief. Hands the wizard
// the chosen add-ons with the brief.
//
// Threads: the snapshot is built on genericScheduler; the cells report on the
// GUI thread; the state sits behind a lock. Create with std::make_shared.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/OrderAddon.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/AnyHashable.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

class TextEntryOptionsProvider;
class UserSettingsProvider;

inline constexpr const char* kProQualityAddonId = "zeXGqxZlDUyVjfXOAO4X";

struct OrderAddonsAndProjectBrief {
  std::vector<OrderAddon> addons;
  std::string brief;
  bool isEmpty() const { return addons.empty() && brief.empty(); }
  bool operator==(const OrderAddonsAndProjectBrief& o) const {
    return addons.size() == o.addons.size() && brief == o.brief;
  }
};

TAVRINE_LIST_SECTION(OrderAddonsSection, -1, -1, fidelityTitle, fidelityMessage, fidelityOption, fidelityFooter,
                     translationAddonsTitle, translationAddons, briefTitle, briefTextArea, briefFooter);

class OrderAddonsAdapter : public BaseNonSpecializedAdapter,
                           public HeaderInfoDelegate,
                           public IdentifiableOptionWithNameDelegate,
                           public TextAreaDelegate,
                           public std::enable_shared_from_this<OrderAddonsAdapter> {
 public:
  OrderAddonsAdapter(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<UserSettingsProvider> userSettings,
                     std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider = nullptr);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  // Held for the text rows, which use none of its options.
  const std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider;
  const platform::rx::PublishRelay<std::pair<platform::ui::IndexPath, bool>> orderAddonsSelectionSubject;
  const platform::rx::PublishRelay<bool> requestNewLayout;
  const platform::rx::PublishRelay<bool> reloadMainView;
  platform::ui::DataSourceSlot dataSource;
  // Set by the wizard before the page loads.
  std::set<std::string> alreadySelectedOptionIds;

  void load();
  void applySnapshot(bool animated);
  std::vector<platform::ui::AnyHashable> items(OrderAddonsSection section) const;
  std::string reuseIdentifier(platform::ui::IndexPath path) const;
  OrderAddonsAndProjectBrief currentSelections() const;
  std::vector<StatefulOrderAddon> formOrderAddOns() const;
  std::string formProjectBrief() const;

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}
  void didSelectOption(const IdentifiableOptionWithName& option) override { select(option, true); }
  void didDeselectOption(const IdentifiableOptionWithName& option) override { select(option, false); }
  void didRequestInfo(const IdentifiableOptionWithName& option) override;
  void didChangeText(const std::string& text, bool heightChanged) override;

 private:
  void select(const IdentifiableOptionWithName& option, bool selected);
  mutable platform::Mutex mutex_;
  std::vector<StatefulOrderAddon> addons_ GUARDED_BY(mutex_);
  std::string brief_ GUARDED_BY(mutex_);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OrderAddonsAndProjectBrief> {
  std::size_t operator()(const tavrine::OrderAddonsAndProjectBrief& v) const {
    std::size_t h = std::hash<std::size_t>()(v.addons.size());
    for (std::size_t i = 0; i < v.addons.size(); ++i) tavrine::hashMix(h, 37);
    tavrine::hashCombine(h, v.brief);
    return h;
  }
};
