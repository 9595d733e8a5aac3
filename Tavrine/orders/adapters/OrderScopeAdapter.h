#pragma once
// The sheet of what an order covers: the keys in scope with their base
// values, the keys left out with the reason, or one ordered language's
// breakdown (the translations ordered with their words and the total, and the
// translations left out with the reason). A fixed picture of what the review
// page hands over; it reads and calls nothing.
//
// Threads: loading and snapshots on genericScheduler. Create with std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/translations/eligibility/MachineTranslationEligibility.h"
#include "Tavrine/translations/keys/KeySnapshot.h"
#include "Tavrine/translations/keys/UntranslatableKey.h"
#include "Tavrine/orders/OrderRecords.h"
#include "Tavrine/orders/adapters/OrderCostLines.h"
#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

enum class DisplayScope { inScopeKeys, costBreakdown, outOfScopeKeys };

TAVRINE_LIST_SECTION(OrderScopeSection, -1, -1, orderScope, includedTranslations, costTotal, separator,
                     excludedTranslationsTitle, excludedTranslations);

struct OrderScopeItemViewModel {
  std::string id;
  AttributedText excludedItemDescription;
  AttributedText reasonText;
  bool operator==(const OrderScopeItemViewModel&) const = default;
};

struct IncludedTranslationViewModel {
  AttributedText key;
  KnownLanguage language;
  bool isPlural = false;
  PluralForm pluralForm = PluralForm::other;
  AttributedText basePhrase;
  std::int64_t wordCount = 0;
  bool operator==(const IncludedTranslationViewModel&) const = default;
};

// By the key's text (code points after composition), then zero, one, two, few, many, other.
bool scopeRowBefore(const std::string& keyA, PluralForm formA, const std::string& keyB, PluralForm formB);

class OrderScopeAdapter : public HeaderInfoDelegate, public std::enable_shared_from_this<OrderScopeAdapter> {
 public:
  explicit OrderScopeAdapter(platform::rx::SchedulerPtr genericScheduler);
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> infoAlert;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::rx::DisposeBag disposeBag;
  platform::ui::DataSourceSlot dataSource;

  // Set by the review page before the sheet loads.
  DisplayScope displayScope = DisplayScope::inScopeKeys;
  std::vector<KeySnapshot> allTranslatableKeys;
  std::vector<UntranslatableKey> allUntranslatableKeys;
  std::optional<LangOrderViewModel> langOrder;
  void setCostBreakdown(std::vector<KeySnapshot> keys, const LangOrderViewModel& order);

  std::vector<OrderScopeItemViewModel> filteredKeys;
  std::vector<IncludedTranslationViewModel> filteredIncludedTranslations;
  std::vector<ExcludedTranslationViewModel> filteredExcludedTranslations;

  void configureBindings();
  void loadData();
  void applySnapshot(bool animated);
  std::vector<platform::ui::AnyHashable> items(OrderScopeSection section) const;
  std::string reuseIdentifier(platform::ui::IndexPath path) const;

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OrderScopeItemViewModel> {
  std::size_t operator()(const tavrine::OrderScopeItemViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.id);
    tavrine::hashCombine(h, v.excludedItemDescription);
    tavrine::hashCombine(h, v.reasonText);
    return h;
  }
};
template <>
struct std::hash<tavrine::IncludedTranslationViewModel> {
  std::size_t operator()(const tavrine::IncludedTranslationViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.key);
    tavrine::hashCombine(h, v.language);
    tavrine::hashCombine(h, v.isPlural);
    tavrine::hashMix(h, static_cast<std::size_t>(v.pluralForm));
    tavrine::hashCombine(h, v.basePhrase);
    tavrine::hashMix(h, static_cast<std::size_t>(v.wordCount));
    return h;
  }
};
