#pragma once
// The human-translation orders' wiring, one for the factory (DIFactory::orders()):
// the order records, the translation service's quote and job submission with
// its language pairs (OrderBuilders.cpp), and the order screens
// (OrderScreenBuilders.cpp): the wizard with its pages, each page built anew
// whenever its step shows, the review page with its scope sheet, and the list
// of the project's orders, which the project actions' "Order translations"
// opens; the list opens the wizard and the summary of an order. The record
// provider is built on first read and kept; every other call builds anew.

#include <memory>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;
class OrderProvider;
struct ServiceClientDependencies;
class GengoLanguageConverter;
class GengoTranslationFeasibility;
class GengoQuoteService;
class GengoTranslationService;
class CreateOrderViewController;
class OrderReviewViewController;
class ManageOrdersAdapter;
class OrderCompleteAdapter;
class ManageOrdersViewController;

class OrderWiring final {
 public:
  const std::shared_ptr<OrderProvider>& orderProvider() const;
  std::shared_ptr<OrderProvider> makeOrderProvider() const;

  // The service's requests over the program's HTTP client, network queue and ID token.
  ServiceClientDependencies makeServiceClientDependencies() const;
  // The service's language pairs come from the bundle's GengoLanguagePairs.json.
  std::unique_ptr<GengoLanguageConverter> makeGengoLanguageConverter() const;
  std::shared_ptr<GengoTranslationFeasibility> makeGengoTranslationFeasibility() const;
  std::shared_ptr<GengoQuoteService> makeGengoQuoteService() const;
  std::shared_ptr<GengoTranslationService> makeGengoTranslationService() const;

  std::shared_ptr<OrderReviewViewController> makeOrderReviewViewController() const;
  // The wizard hands its paid order to its opener's orderTransactionObserver.
  std::shared_ptr<CreateOrderViewController> makeCreateOrderViewController() const;
  std::shared_ptr<ManageOrdersAdapter> makeManageOrdersAdapter() const;
  // The wizard's last page: the confirmation e-mail and a new project brief.
  std::shared_ptr<OrderCompleteAdapter> makeOrderCompleteAdapter() const;
  // The list saves a paid order from the wizard, then marks its keys as ordered.
  std::shared_ptr<ManageOrdersViewController> makeManageOrdersViewController() const;
  // The actions menu's "Order translations".
  void addOrderScreens(ProjectActionViewController::Factories& made) const;

 private:
  friend class DIFactory;
  explicit OrderWiring(const DIFactory& factory) : factory_(factory) {}
  // A weak hold on this wiring that locks its factory.
  std::weak_ptr<const OrderWiring> weakSelf() const;

  const DIFactory& factory_;
  LazyMember<OrderProvider> orderProvider_;
};

}  // namespace tavrine
