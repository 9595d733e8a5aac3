#pragma once
// The project's human-translation orders as cards: the current ones (not
// started or in progress, oldest first), a create-new card for members who may
// order, and the completed, closed or disputed ones under their title, newest
// first, each with its share of completed jobs. A paid order that the wizard
// hands over is stored, then the values its jobs cover are stamped with its
// confirmation code; a failed stamping can be retried, in batches of 500 keys.
// The same order handed over twice is stored and stamped once. A translation
// the service delivered (a completed job with its text, stored in the order
// by the backend) is written into the value the order still holds, which is
// then released: a delivery that comes twice finds the value released and is
// applied once, and a value edited since is never overwritten.
//
// Threads as BaseViewAdapter2: the order stream on the network scheduler, the
// lists and the stamping results on the generic one. Create with std::make_shared.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class PercentFormatter;
class TavrineDataReference;
class TranslationKeyProvider2;

// Where the stamped keys go.
class OrderKeyWriter {
 public:
  virtual ~OrderKeyWriter() = default;
  // One write batch: the values the order's jobs name get its confirmation code.
  virtual platform::rx::Single<bool> lockKeys(const OrderViewModel& order) = 0;
  // One write batch merging whole keys.
  virtual platform::rx::Single<std::vector<TranslationKeyViewModel>> writeKeys(
      const std::vector<TranslationKeyViewModel>& keys) = 0;
  virtual platform::rx::SchedulerPtr scheduler() const = 0;
  // The job's delivered text into the value the order holds, whose code goes: true when
  // written, false when the value no longer carries the order's code.
  virtual platform::rx::Single<bool> applyDelivery(const OrderViewModel& order,
                                                   const TranslationJobInfoViewModel& job) = 0;
};

// Over the key provider.
class ProviderOrderKeyWriter : public OrderKeyWriter {
 public:
  // `scheduler`: the provider's network scheduler, on which its writes are subscribed.
  ProviderOrderKeyWriter(std::shared_ptr<TranslationKeyProvider2> keys, platform::rx::SchedulerPtr scheduler,
                         std::shared_ptr<const TavrineDataReference> projects = nullptr);
  platform::rx::Single<bool> lockKeys(const OrderViewModel& order) override;
  platform::rx::Single<std::vector<TranslationKeyViewModel>> writeKeys(
      const std::vector<TranslationKeyViewModel>& keys) override;
  platform::rx::SchedulerPtr scheduler() const override;
  platform::rx::Single<bool> applyDelivery(const OrderViewModel& order, const TranslationJobInfoViewModel& job) override;

 private:
  std::shared_ptr<TranslationKeyProvider2> keys_;
  platform::rx::SchedulerPtr scheduler_;
  std::shared_ptr<const TavrineDataReference> projects_;
};

// The author of values that a re-locking has to create.
inline constexpr const char* kOrderLockAuthorId = "QvMswcBQCUMowmzU4uzr";

// Orders that count as current, and the two lists in their display orders.
bool isCurrentOrder(const OrderViewModel& order);
bool isFinishedOrder(const OrderViewModel& order);

// The order's keys with every job's value carrying its confirmation code
// (values still missing are made empty), modified `now`.
std::vector<TranslationKeyViewModel> stampedOrderKeys(const OrderViewModel& order, platform::docdb::Timestamp now);

class ManageOrdersAdapter : public BaseViewAdapter2<OrderDbModel, OrderViewModel, ManageOrdersSection> {
 public:
  static constexpr std::size_t relockBatchSize = 500;

  ManageOrdersAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<OrderProvider> orderProvider,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver, std::shared_ptr<OrderKeyWriter> keyProvider,
                      std::shared_ptr<const OrderPercentageCalculator> orderPercentageCalculator,
                      std::shared_ptr<const PercentFormatter> percentFormatter);
  ~ManageOrdersAdapter() override;

  const std::shared_ptr<OrderProvider> orderProvider;
  const std::shared_ptr<OrderKeyWriter> keyProvider;
  const std::shared_ptr<const OrderPercentageCalculator> orderPercentageCalculator;
  const std::shared_ptr<const PercentFormatter> percentFormatter;

  EntityType entityType() const override { return EntityType::translationOrder; }
  void bind() override;
  std::vector<AnyHashable> items(ManageOrdersSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  platform::rx::Observable<std::vector<OrderViewModel>> primaryQuery(bool forceRefresh) override;
  void performTransaction(const OrderViewModel& order, NavigationIntent intent) override;
  void didPerformTransaction(const OrderViewModel& order, TransactionMode mode, NavigationIntent intent) override;
  // What an order's card shows beside the order: its share of completed jobs,
  // as a ratio and as text, and its state in the list.
  struct OrderCard {
    float progress = 0;
    std::string progressText;
    UiState state;
  };
  OrderCard card(const OrderViewModel& order);
  // Enter on a card: the order opens, the create card starts an order.
  void activateItem(IndexPath path);
  // While managing, the arrow keys move over the cards (the current one is selected).
  bool keyboardReaches(IndexPath path) const;

  // Generic scheduler: the project's orders split, sorted and measured, then the list rebuilt.
  void takeOrders(const std::vector<OrderViewModel>& orders);
  void lockOrderKeys(const OrderViewModel& order);
  void relockOrderKeys(const OrderViewModel& order);

  // Generic scheduler only.
  std::optional<OrderViewModel> phantomOrder() const;
  float percentage(const std::string& orderId) const;
  std::map<std::string, float> orderPercentages() const;

 private:
  std::vector<OrderViewModel> ofCurrentProject(const std::vector<OrderViewModel>& orders) const;
  void measure(const std::vector<OrderViewModel>& orders);
  void lockingEnded(const OrderViewModel& order, std::exception_ptr error);
  void applyDeliveries(const std::vector<OrderViewModel>& orders);

  mutable platform::Mutex mutex_;
  std::optional<OrderViewModel> phantomOrder_ GUARDED_BY(mutex_);
  std::map<std::string, float> orderPercentages_ GUARDED_BY(mutex_);
  // Orders handed over for storing (by id) and those whose keys carry, or are getting, their code.
  std::set<std::string> ordersTaken_ GUARDED_BY(mutex_);
  std::set<std::string> ordersLocked_ GUARDED_BY(mutex_);
  // Delivered jobs asked for this session (order id and job key).
  std::set<std::string> deliveriesTaken_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
