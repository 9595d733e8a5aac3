/*
 * Runs a form with a single name field and a footer text. Prefilled or typed text is stored under
 * a mutex, and the row builder and the validation read it back through the locking getters. Typing
 * stores the text, publishes the form's validity and then relays the text to subscribers.
 */
#include "Tavrine/scope/NameEntityAdapter.h"

#include <cstdlib>

#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Returns a copy made under the lock, since a reference would be read after the lock is released.
std::string NameEntityAdapter::formEntityName() const {
  platform::MutexLock lock(fieldsMutex_);
  return formEntityName_;
}

std::string NameEntityAdapter::formJustification() const {
  platform::MutexLock lock(fieldsMutex_);
  return formJustification_;
}

// A missing or empty name leaves the stored name and the transaction mode as they were, while the
// justification is replaced in each case.
void NameEntityAdapter::prefill(const std::optional<std::string>& name, const std::string& justification) {
  doesWorkflowAllowDelete = false;
  if (name && !name->empty()) {
    {
      // The inner block releases the mutex before setTransactionMode runs, so that call is made
      // without the lock held.
      platform::MutexLock lock(fieldsMutex_);
      formEntityName_ = *name;
    }
    setTransactionMode(TransactionMode::update);
  }
  platform::MutexLock lock(fieldsMutex_);
  formJustification_ = justification;
}

void NameEntityAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // Needs an adapter already owned by a shared_ptr, so this cannot run from the constructor. The
  // weak pointer keeps the subscription in the adapter's own bag from holding the adapter alive.
  std::weak_ptr<NameEntityAdapter> weak =
      std::static_pointer_cast<NameEntityAdapter>(shared_from_this());
  // Only the first ready signal triggers this reload, even if the subject fires again.
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](platform::rx::Unit) {
        if (auto self = weak.lock()) self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
}

std::vector<platform::ui::AnyHashable> NameEntityAdapter::items(NameEntitySection section) {
  switch (section) {
    case NameEntitySection::entityName: {
      EntityNameViewModel row;
      row.name = formEntityName();
      row.namePlaceholder = platform::strings::localized("member_name_placeholder");
      row.purpose = TextFieldPurpose::name;
      row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
      return {AnyHashable(row)};
    }
    case NameEntitySection::entityNameFooter: {
      FooterViewModel footer;
      footer.callout = formJustification();
      footer.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
      return {AnyHashable(footer)};
    }
  }
  return {};
}

// Works on the raw section index, so 0 and 1 must match the order in which the sections are laid
// out. An index of 2 aborts, whereas items() answers an unmatched section with an empty list.
std::string NameEntityAdapter::reuseIdentifier(IndexPath path) const {
  switch (path.section) {
    case 0:
      return "EntityNameCCell";
    case 1:
      return "FooterCCell";
    default:
      std::abort();  // the form has two sections
  }
}

void NameEntityAdapter::validateForm() {
  // Only the length counts: a single space is a valid name.
  if (!formEntityName().empty()) {
    publishValidity(true);
    return;
  }
  publishValidity(false);
  // The name section is refreshed only when the name is empty; a valid name leaves the row alone.
  refreshSectionItems(NameEntitySection::entityName);
}

void NameEntityAdapter::didChangeName(const std::string& text, TextFieldPurpose /*purpose*/) {
  {
    // The lock must end with this block, because validateForm() takes the same mutex through
    // formEntityName().
    platform::MutexLock lock(fieldsMutex_);
    formEntityName_ = text;
  }
  validateForm();
  // Sent after the validity is published and whatever its result, so subscribers also receive an
  // empty text.
  entityNameRelay.accept(text);
}

NameEntityAdapter::NameEntityAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                                     std::shared_ptr<PermissionResolver> permissionResolver,
                                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                     std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
          std::move(userSettingsProvider), std::move(entityIdGenerator)) {}

NameEntityAdapter::~NameEntityAdapter() = default;

}  // namespace tavrine
