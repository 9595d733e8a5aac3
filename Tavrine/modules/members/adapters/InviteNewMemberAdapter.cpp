/*
 * Collects the name, the invitation method and the email address or phone number of a person to
 * invite, and turns them into the selection model the member form works with. After bindForm, the
 * first ready signal gives the person an id and an avatar, and a change of an input runs
 * validateForm on genericScheduler, which publishes whether the input is complete.
 * buildInvitedMember reads the inputs as they stand when it is called and does not check them, so
 * callers rely on the published validity. The id and avatar are shared between threads and sit
 * behind userMutex_.
 */
#include "Tavrine/modules/members/adapters/InviteNewMemberAdapter.h"

#include <algorithm>
#include <cctype>

#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/FormRules.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

std::string lowercased(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for bytes outside ASCII.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// At least six characters, all of them ASCII digits: "7700900123" passes, "12345" is too short,
// and "+447700900" fails on the plus sign, as the dialing code is chosen separately. Spaces and
// hyphens fail too.
bool isNationalNumber(const std::string& phone) {
  return phone.size() >= 6 && std::all_of(phone.begin(), phone.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

InviteNewMemberAdapter::InviteNewMemberAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                               std::shared_ptr<PermissionResolver> permissionResolver,
                                               std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                               std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                               std::shared_ptr<const AvatarGenerator> avatars,
                                               std::shared_ptr<const PhoneNumberObfuscator> obfuscator)
    : BaseCreateEntityAdapter(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
                              std::move(userSettingsProvider), std::move(entityIdGenerator)),
      avatarGenerator(std::move(avatars)),
      phoneNumberObfuscator(std::move(obfuscator)) {}

DialingCodeSelectionViewModel InviteNewMemberAdapter::emptyDialingCode() {
  DialingCodeSelectionViewModel empty;
  empty.isSelected = false;
  empty.shouldShowCellSeparator = false;
  empty.allowsSelection = true;
  return empty;
}

// Returns a copy taken under the lock, since prepareFormUser may be writing on another thread.
// Until the form has been ready once, this is the initial value.
std::string InviteNewMemberAdapter::formUserId() const {
  platform::MutexLock lock(userMutex_);
  return formUserId_;
}

AvatarImage InviteNewMemberAdapter::formUserAvatar() const {
  platform::MutexLock lock(userMutex_);
  return formUserAvatar_;
}

void InviteNewMemberAdapter::bindForm() {
  BaseCreateEntityAdapter::bindForm();
  // The subscriptions are kept in the adapter's own disposeBag, so capturing a shared pointer in
  // them would keep the adapter alive for good. shared_from_this also requires that a shared_ptr
  // already owns the adapter, so this cannot be called from the constructor.
  std::weak_ptr<InviteNewMemberAdapter> weak = std::static_pointer_cast<InviteNewMemberAdapter>(shared_from_this());
  formReadySubject.asObservable()
      .take(1)
      .subscribe([weak](const rx::Unit&) {
        if (auto self = weak.lock()) self->prepareFormUser();
      })
      .disposed(disposeBag);
  // Each input's change validates; nothing reads what changed.
  auto changed = [](const auto& relay) { return relay.asObservable().map([](const auto&) { return rx::Unit{}; }); };
  // The inputs have different value types; mapping them all to Unit is what allows merging them
  // into one stream. validateForm then reads the current values itself.
  rx::merge(changed(selectedInvitationMethodRelay), changed(providedNameRelay), changed(providedEmailRelay),
            changed(selectedDialingCodeSubject), changed(providedPhoneNumberRelay))
      .observeOn(genericScheduler)
      .subscribe([weak](const rx::Unit&) {
        if (auto self = weak.lock()) self->validateForm();
      })
      .disposed(disposeBag);
}

void InviteNewMemberAdapter::prepareFormUser() {
  // Id and avatar are made before the lock is taken, so readers wait only for the two assignments.
  // The avatar is generated from the id, so the id has to come first.
  const std::string id = entityIdGenerator ? entityIdGenerator->newDocumentId() : std::string();
  AvatarImage avatar = avatarGenerator ? avatarGenerator->generateAvatar(id) : AvatarImage{};
  platform::MutexLock lock(userMutex_);
  formUserId_ = id;
  formUserAvatar_ = std::move(avatar);
}

std::optional<DialingCodeSelectionViewModel> InviteNewMemberAdapter::currentDialingCode() const {
  // If value() throws, that counts as no dialing code, so neither validation nor building the
  // member fails because of it.
  try {
    return selectedDialingCodeSubject.value();
  } catch (...) {
    return std::nullopt;
  }
}

// Only the chosen method's input counts: by email, a wrong phone number does not matter, and the
// reverse. A dialing code that is present but empty is refused, while an absent one is not
// checked. With "Dan", a phone method, "+44" and "7700900123" the result is true; with "77009" it
// is false.
bool InviteNewMemberAdapter::isValidInput(const std::string& name, MemberInvitationMethod method,
                                          const std::string& email, const std::optional<std::string>& dialingCode,
                                          const std::string& phone) {
  if (name.empty()) return false;
  if (method == MemberInvitationMethod::email) return containsEmailAddress(email);
  if (dialingCode && dialingCode->empty()) return false;
  return isNationalNumber(phone);
}

void InviteNewMemberAdapter::validateForm() {
  const auto code = currentDialingCode();
  std::optional<std::string> digits;
  if (code) digits = code->dialingCode.string.toStdString();
  isValidFormSubject.onNext(isValidInput(providedNameRelay.value(), selectedInvitationMethodRelay.value(),
                                         providedEmailRelay.value(), digits, providedPhoneNumberRelay.value()));
}

MemberSelectionViewModel InviteNewMemberAdapter::buildInvitedMember() const {
  const std::string name = providedNameRelay.value();
  std::string firstName, lastName;
  // Splits at the first space: "Anna Maria Berg" becomes "Anna" and "Maria Berg", and "Anna" alone
  // leaves the last name empty.
  if (const auto space = name.find(' '); space == std::string::npos) {
    firstName = name;
  } else {
    firstName = name.substr(0, space);
    lastName = name.substr(space + 1);
  }
  std::string email, phone, maskedPhone, dialingCode;
  // Fills in the contact for the chosen method and leaves the other empty, even if the user typed
  // something there before switching.
  if (selectedInvitationMethodRelay.value() == MemberInvitationMethod::email) {
    email = lowercased(providedEmailRelay.value());
  } else {
    if (const auto code = currentDialingCode()) dialingCode = code->formattedDialingCode();
    phone = providedPhoneNumberRelay.value();
    const std::string stored = dialingCode + "|~|" + phone;
    maskedPhone = phoneNumberObfuscator ? phoneNumberObfuscator->obfuscate(stored) : stored;
  }
  // The true after the first false marks the person as requiring an invitation, so the member form
  // saves them as not having responded yet.
  return MemberSelectionViewModel::make(formUserId(), firstName, lastName, formUserAvatar(), email, phone, maskedPhone,
                                        dialingCode, false, true, false, std::nullopt, true);
}

InviteNewMemberAdapter::~InviteNewMemberAdapter() = default;

}  // namespace tavrine
