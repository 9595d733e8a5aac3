/*
 * Finishes a placed order once its last page is ready. bind() strings the work into one chain: the
 * first ready signal leads to the confirmation e-mail, then to the write of the brief, then to
 * storing the project and the signal on postProcessingCompletedRelay. A step that does not apply
 * still passes a value on, because the next step starts from that value. formOrder has to be
 * filled before the page reports itself ready.
 */
#include "Tavrine/orders/adapters/OrderCompleteAdapter.h"

#include "Tavrine/email/EmailService.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/PersonName.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;

OrderCompleteAdapter::OrderCompleteAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<const EmailService> email, UpdateBrief brief,
                                           SaveSelectedProject save,
                                           std::shared_ptr<const CurrencyFormatter> formatter,
                                           std::shared_ptr<BaseProvider2<DummyDbModel, DummyViewModel>> placeholder)
    : BaseViewAdapter2(std::move(genericScheduler), std::move(networkScheduler), std::move(placeholder),
                       std::move(userSettingsProvider), std::move(permissionResolver)),
      emailService(std::move(email)),
      updateBrief(std::move(brief)),
      saveSelectedProject(std::move(save)),
      currencyFormatter(std::move(formatter)) {}

std::string OrderCompleteAdapter::receiverName() const {
  if (signedInUser.isAnonymous || signedInUser.id == unknownUserId) return platform::strings::localized("not_available");
  return personDisplayName(signedInUser.firstName, signedInUser.lastName);
}

void OrderCompleteAdapter::bind() {
  BaseViewAdapter2::bind();
  // The cast is needed because shared_from_this() is inherited from a base. A shared_ptr must
  // already own the adapter, so this cannot run from the constructor.
  std::weak_ptr<OrderCompleteAdapter> weak = std::static_pointer_cast<OrderCompleteAdapter>(shared_from_this());
  formReadySubject.asObservable()
      .take(1)
      .observeOn(networkScheduler)
      .flatMap([weak](rx::Unit) {
        auto self = weak.lock();
        // With the adapter gone the chain stops here: a stream that gives nothing starts no
        // further step.
        if (!self) return rx::Observable<bool>::never();
        const auto& user = self->signedInUser;
        // The value means "go on", not that a mail was sent; the next step ignores it.
        if (isBlank(user.email) || !self->emailService) return rx::Observable<bool>::just(true);
        const auto& o = self->formOrder;
        // Seconds and nanoseconds are joined into one number: 10 s and 500000000 ns give 10.5.
        const std::string date =
            localizedString(double(o.creationDate.seconds()) + o.creationDate.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
        const std::string amount =
            self->currencyFormatter ? self->currencyFormatter->format(o.usdAmount, true, o.amountCurrency()) : o.usdAmount.toString();
        // A failed e-mail is logged by the service; the page completes all the same.
        return self->emailService
            ->sendOrderConfirmation(user.email, self->receiverName(), o.billingAddress.email, o.confirmationCode, date,
                                    o.orderedBy, amount, o.paymentMethod.description, CommunicationLanguage::english)
            .asObservable()
            .catchAndReturn(false)
            .observeOn(self->networkScheduler);
      })
      .flatMap([weak](bool) {
        auto self = weak.lock();
        if (!self) return rx::Observable<std::optional<ProjectViewModel>>::never();
        // The brief is compared as exact text, so a trailing space alone causes a write. A blank
        // or equal brief passes an empty project on instead.
        const std::string& brief = self->formOrder.brief;
        if (isBlank(brief) || brief == self->currentProject.brief || !self->updateBrief)
          return rx::Observable<std::optional<ProjectViewModel>>::just(std::nullopt);
        // The changes go into a copy; the project that the write returns is the one handed to
        // saveSelectedProject.
        auto updated = self->currentProject;
        updated.brief = brief;
        updated.modifiedDate = platform::docdb::Timestamp::now();
        updated.modifiedBy = self->signedInUser.id;
        // A brief that could not be written is said; the placed order is complete all the same.
        return self->updateBrief(updated, brief)
            .asObservable()
            .map([](const ProjectViewModel& p) { return std::optional<ProjectViewModel>(p); })
            .catchError([weak](std::exception_ptr error) {
              // After the alert the error becomes an empty project, so the subscriber below still
              // runs and reports completion.
              if (auto s = weak.lock()) s->errorAlerts.accept(error);
              return rx::Observable<std::optional<ProjectViewModel>>::just(std::nullopt);
            })
            .observeOn(self->networkScheduler);
      })
      .subscribe(
          [weak](const std::optional<ProjectViewModel>& project) {
            auto self = weak.lock();
            if (!self) return;
            // The project is handed over before completion is announced, so a listener that moves
            // on comes after the save call.
            if (project && self->saveSelectedProject) self->saveSelectedProject(*project);
            self->postProcessingCompletedRelay.accept(true);
          },
          [](std::exception_ptr) {})
      .disposed(disposeBag);
}

OrderCompleteAdapter::~OrderCompleteAdapter() = default;

}  // namespace tavrine
