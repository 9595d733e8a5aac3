#pragma once
// The human-translation orders' wiring, one for the factory (DIFactory::orders()):
// the order records, the translation service's quote and job submission with
// its language pairs (OrderBuilders.cpp), and the order screens
// (OrderScreenBuilders.cpp): the wizard with its pages, each page built anew
// whenever its step shows, the review page with its scope sheet, and the list
// of the project's orders, which the project actions' "Order translations"
// opens; the list opens the wizard and the summary of an order. The record
// provider is built on first read and kept; every other call builds anew, over
// the inputs the factory fills once (DIFactory::orderInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/rx/Scheduler.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class AppBundleLoader;
class DummyProvider;
class EmailService;
class EntityIdGenerator;
class FilterApplicator;
class FirestoreReference;
class IdTokenProvider;
class LanguageProvider;
class LegacyCountryProvider;
class ManageAddressesViewController;
class ManageFiltersViewController;
class MergeEmptyTranslations;
class MilestoneProvider;
class PermissionResolver;
class ProjectLangsViewController;
class ProjectProvider;
class RemoteSync;
class StripePaymentContainer;
class TavrineLogger;
class TextEntryOptionsProvider;
class Translatability;
class TranslationKeyProvider2;
class UserSettingsProvider;
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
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

// Everything the orders' records, services and screens are built over.
struct OrderInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  // The translation service's and the payments' requests.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::function<std::shared_ptr<const IdTokenProvider>()> makeIdTokenProvider;
  // The order records, and the keys the delivered texts reach.
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<RemoteSync> remoteSync;
  const LanguageProvider* languages = nullptr;
  const LegacyCountryProvider* countries = nullptr;
  std::shared_ptr<TavrineLogger> logger;
  // The screens' scope over the settings and the permissions they check.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  // The settings the last page selects the briefed project in.
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<MilestoneProvider> milestones;
  OnFirstRead<ProjectProvider> projects;
  // New on every call.
  std::function<std::shared_ptr<FilterApplicator>()> makeFilterApplicator;
  std::function<std::shared_ptr<Translatability>()> makeTranslatability;
  std::function<std::shared_ptr<MergeEmptyTranslations>()> makeMergeEmptyTranslations;
  std::function<std::shared_ptr<AppBundleLoader>()> makeAppBundleLoader;
  std::function<std::shared_ptr<EmailService>()> makeEmailService;
  std::function<std::shared_ptr<DummyProvider>()> makeDummyProvider;
  std::function<std::shared_ptr<TextEntryOptionsProvider>()> makeTextEntryOptionsProvider;
  // The wizard's pages that other wirings build: the scope's filters list, the
  // languages, the billing addresses and the payment method.
  std::function<std::shared_ptr<ManageFiltersViewController>()> filtersPage;
  std::function<std::shared_ptr<ProjectLangsViewController>()> languagesPage;
  std::function<std::shared_ptr<ManageAddressesViewController>()> addressesPage;
  std::function<std::shared_ptr<StripePaymentContainer>()> paymentPage;
};

class OrderWiring final : public HeldWiring<OrderWiring> {
 public:
  explicit OrderWiring(OrderInputs inputs);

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
  const OrderInputs in_;
  LazyMember<OrderProvider> orderProvider_;
};

}  // namespace tavrine
