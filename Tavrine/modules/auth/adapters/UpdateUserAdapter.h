/*
 * Keeps the profile form in one locked value and moves it along two paths. Edits are stored,
 * checked for the active segment and end in publishSegmentValidity, which sends the validity and
 * perhaps a message. Saves normalise the form, take the current session, change the identity
 * account and, except for the password, finish with writeSegment on the user record. configure has
 * to come before a save, because the registered entity supplies the address for re-authentication
 * and the base of the written record. Results leave through relays, sent after the form lock is
 * released.
 */
#pragma once
// The logic of the profile screen: the typed values per segment (name,
// password, e-mail, phone shown, e-mail linked to a guest account), their
// checks and messages, and the save of the active segment through the
// identity service and the user record. The user's own record writes are
// merged and never carry the staff or test flags.
// `UserActionResult` is the result line's type of the members area (success,
// error, notice with a text; none), made by its static factories.
// Threads: the screen calls on the main thread; saves run on the network
// scheduler; the form values sit behind one lock. Closures hold the adapter
// weakly.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Tavrine/modules/auth/profile/ProfileForm.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/modules/auth/sign_up/PasswordValidator.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/RxError.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// The localized description of a failure: a TavrineError's message, else
// the error's own text.
std::string profileFailureText(const std::exception_ptr& error);

// Instances must be owned by a shared_ptr before bindForm or a save runs, because weakSelf relies
// on shared_from_this.
template <class UserActionResult>
class UpdateUserAdapter : public BaseCreateEntityAdapter<UserViewModel, UpdateUserSection> {
 public:
  using Base = BaseCreateEntityAdapter<UserViewModel, UpdateUserSection>;
  template <class T>
  using Single = platform::rx::Single<T>;

  UpdateUserAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                    std::shared_ptr<const UrlToUIImageConverter> urlToUiImageConverter,
                    std::shared_ptr<UserProvider> userProvider, std::shared_ptr<AppAuthenticator> authenticator,
                    std::shared_ptr<PasswordValidator> passwordValidator)
      : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
             std::move(userSettingsProvider), std::move(entityIdGenerator)),
        urlToUiImageConverter(std::move(urlToUiImageConverter)),
        userProvider(std::move(userProvider)),
        authenticator(std::move(authenticator)),
        passwordValidator(std::move(passwordValidator)) {}

  const std::shared_ptr<const UrlToUIImageConverter> urlToUiImageConverter;
  const std::shared_ptr<UserProvider> userProvider;
  const std::shared_ptr<AppAuthenticator> authenticator;
  const std::shared_ptr<PasswordValidator> passwordValidator;
  // A PublishRelay keeps no last value, so a screen that subscribes late misses earlier results.
  const platform::rx::PublishRelay<UserActionResult> actionResultRelay;
  // Fires only on success: after the record write for name, e-mail and linked e-mail, after the
  // identity change for the password.
  const platform::rx::PublishRelay<ProfileSegment> profileChangeCompletedRelay;
  const platform::rx::PublishRelay<bool> showDocumentPicker;
  const platform::rx::PublishRelay<platform::rx::Unit> selectCountryCodeRelay;
  const platform::rx::PublishSubject<std::optional<std::string>> internationalDialingCodeSubject;  // the chosen code
  // Sent once the form is ready, if there is a session, and again after an e-mail change.
  const platform::rx::PublishRelay<UserSession> userInfoRelay;

  EntityType entityType() const override { return EntityType::user; }
  std::vector<platform::ui::AnyHashable> items(UpdateUserSection) override { return {}; }
  std::string reuseIdentifier(platform::ui::IndexPath) const override { return {}; }

  // Returns a copy taken under the lock, so callers can read several fields of one consistent
  // state. It locks by itself and must not be called with formMutex_ held.
  ProfileForm form() const {
    platform::MutexLock lock(formMutex_);
    return form_;
  }
  bool didUserUpdateAvatar() const {
    platform::MutexLock lock(formMutex_);
    return didUserUpdateAvatar_;
  }

  void configure(const UserViewModel& user) {
    this->setRegisteredEntity(user);
    // A guest's names are not copied into the form, so its name fields stay as they were.
    if (!user.isAnonymous) {
      platform::MutexLock lock(formMutex_);
      form_.formUserFirstName = user.firstName;
      form_.formUserLastName = user.lastName;
    }
    // didReceiveImage marks the avatar as changed only in update mode, so this has to be set
    // before an image arrives.
    this->setTransactionMode(TransactionMode::update);
    this->activeTransactionModeRelay.accept(TransactionMode::update);
    this->setCanUserEditEntity(true);
  }

  void bindForm() override {
    Base::bindForm();
    auto weak = weakSelf();
    this->formReadySubject.asObservable()
        .take(1)
        .flatMap([weak](platform::rx::Unit) {
          auto self = weak.lock();
          // empty() completes without a value, so nothing reaches userInfoRelay.
          if (!self) return platform::rx::Observable<std::optional<UserSession>>::empty();
          return self->currentSession().asObservable();
        })
        .observeOn(this->genericScheduler)
        .subscribe([weak](const std::optional<UserSession>& session) {
          auto self = weak.lock();
          if (self && session) self->userInfoRelay.accept(*session);
        })
        .disposed(this->disposeBag);
    internationalDialingCodeSubject.asObservable()
        .observeOn(this->genericScheduler)
        .subscribe([weak](const std::optional<std::string>& code) {
          auto self = weak.lock();
          if (!self) return;
          {
            platform::MutexLock lock(self->formMutex_);
            // The subject carries the code without its plus sign: "44" is stored as "+44". No code
            // or an empty one clears the field instead of leaving a lone "+".
            self->form_.formDialingCodeWithPrefix = code && !code->empty() ? "+" + *code : "";
          }
          // Sent after the lock's scope ends, because relay subscribers run during accept and may
          // call form().
          self->reloadSectionRelay.accept(UpdateUserSection::currentPhoneNumber);
        })
        .disposed(this->disposeBag);
  }

  // Clearing isEditing first makes publishSegmentValidity(false) send the validity without a
  // message, so a check not caused by typing shows no complaint.
  void validateForm() override {
    ProfileSegment segment;
    {
      platform::MutexLock lock(formMutex_);
      form_.isEditing = false;
      segment = form_.activeProfileSegment;
    }
    if (segment == ProfileSegment::updatePhoneNumber) return;
    publishSegmentValidity(false);
  }

  // Forcing the publication lets an invalid segment send its message, or none, before anything is
  // typed, replacing the line left by the previous segment.
  void setActiveSegment(ProfileSegment segment) {
    {
      platform::MutexLock lock(formMutex_);
      form_.activeProfileSegment = segment;
    }
    publishSegmentValidity(true);
  }

  // A missing text is stored as an empty string. Checks during typing pass false for showMessages;
  // textFieldDidEndEditing passes true for the same field.
  void didChangeText(int tag, const std::optional<std::string>& text) {
    {
      platform::MutexLock lock(formMutex_);
      form_.store(tag, text.value_or(""));
    }
    check(tag, false);
  }
  void textFieldDidEndEditing(int tag) { check(tag, true); }

  // The phone entry view's notices.
  void phoneNumberChanged(const std::string& text) {
    // The number is only stored: the phone segment takes no part in the validity published here,
    // as check and validateForm both leave early for it.
    platform::MutexLock lock(formMutex_);
    form_.formNewPhone = text;
  }
  void dialingCodeRequested() { selectCountryCodeRelay.accept(platform::rx::Unit{}); }
  void imageRequested() { showDocumentPicker.accept(true); }

  void didReceiveImageFile(const std::filesystem::path& file, ImportableImageUti kind) {
    // A missing converter is treated like a failed conversion: the alert goes out and the form and
    // avatar stay unchanged.
    auto image = urlToUiImageConverter ? urlToUiImageConverter->convert(file, kind) : std::nullopt;
    if (!image) {
      this->errorAlert.accept(std::make_exception_ptr(
          TavrineError::imageParsingError(platform::strings::localized("image_parsing_error"))));
      return;
    }
    didReceiveImage(*image);
  }
  void didReceiveImage(const platform::images::RgbaImage& image) {
    {
      platform::MutexLock lock(formMutex_);
      formAvatarIcon_ = image;
      // Only an update counts as a changed avatar; in other modes the image is stored without
      // setting the flag.
      if (this->transactionMode() == TransactionMode::update) didUserUpdateAvatar_ = true;
      form_.isEditing = false;
    }
    validateForm();
  }

  // The identity account's display name is changed first and the record second, so a refusal by
  // the identity service leaves the record untouched. "Ann" and "Lee" become the display name "Ann
  // Lee".
  void saveName() {
    auto weak = weakSelf();
    auto network = this->networkScheduler;
    startSave([weak, network](const UserSession& session) -> Single<bool> {
      auto self = weak.lock();
      if (!self) return Single<bool>::never();
      const ProfileForm f = self->form();
      return self->authenticator->updateDisplayName(session.firebaseUser, f.formUserFirstName + " " + f.formUserLastName)
          .observeOn(network)
          .flatMap([weak](const std::string&) { return writeSegment(weak, ProfileSegment::updateUserName); })
          .map([weak](const UserViewModel&) {
            if (auto self = weak.lock()) {
              self->tavrineSpinner.accept(LoadingMessage::hideWithSuccess);
              self->actionResultRelay.accept(
                  UserActionResult::success(platform::strings::localized("first_and_last_name_change_was_success")));
              self->profileChangeCompletedRelay.accept(ProfileSegment::updateUserName);
            }
            // The value carries no meaning; startSave expects a Single<bool> and ignores what it
            // holds. The real report is made by the relays above.
            return true;
          });
    });
  }

  // Does not go through startSave, because the common-password check has to pass before the
  // session is taken. Nothing is written to the user record, so there is no writeSegment step.
  void savePassword() {
    auto weak = weakSelf();
    auto network = this->networkScheduler;
    // Must come before form() is read below, so that the password checked is the normalised one.
    normalise();
    passwordValidator->rejectCommonPassword(form().formNewPassword)
        .observeOn(network)
        .flatMap([weak](bool) {
          auto self = weak.lock();
          if (!self) return Single<std::optional<UserSession>>::never();
          return self->currentSession();
        })
        .subscribe(
            [weak, network](const std::optional<UserSession>& session) {
              auto self = weak.lock();
              if (!self) return;
              if (!session) return self->reportNoSession();
              const ProfileForm f = self->form();
              // Re-authentication uses the registered address and the current password; if it
              // fails, updatePassword is never reached. This chain is subscribed to separately, so
              // its errors do not reach the outer handler and it needs its own.
              self->authenticator
                  ->reauthenticate(session->firebaseUser, self->registeredEntity().email, f.formCurrentPassword)
                  .observeOn(network)
                  .flatMap([weak](const FirebaseUser& user) {
                    auto self = weak.lock();
                    if (!self) return Single<bool>::never();
                    return self->authenticator->updatePassword(user, self->form().formNewPassword);
                  })
                  .observeOn(network)
                  .subscribe(
                      [weak](bool) {
                        auto self = weak.lock();
                        if (!self) return;
                        self->tavrineSpinner.accept(LoadingMessage::hideWithSuccess);
                        self->actionResultRelay.accept(
                            UserActionResult::success(platform::strings::localized("password_change_success")));
                        {
                          // The passwords are cleared only after success, so a failed attempt
                          // keeps what was typed. Clearing comes before the completion notice, so
                          // a listener that reads form() finds them empty.
                          platform::MutexLock lock(self->formMutex_);
                          self->form_.formCurrentPassword.clear();
                          self->form_.formNewPassword.clear();
                          self->form_.formConfirmNewPassword.clear();
                        }
                        self->profileChangeCompletedRelay.accept(ProfileSegment::updateUserPassword);
                      },
                      [weak](std::exception_ptr error) {
                        if (auto self = weak.lock()) self->reportFailure(error);
                      })
                  .disposed(self->disposeBag);
            },
            [weak](std::exception_ptr error) {
              if (auto self = weak.lock()) self->reportFailure(error);
            })
        .disposed(this->disposeBag);
  }

  // Three steps in a fixed order: re-authenticate with the registered address, change the address
  // at the identity service, then write the record. A wrong current password therefore stops the
  // save before either place holds the new address.
  void saveEmail() {
    auto weak = weakSelf();
    auto network = this->networkScheduler;
    startSave([weak, network](const UserSession& session) -> Single<bool> {
      auto self = weak.lock();
      if (!self) return Single<bool>::never();
      const ProfileForm f = self->form();
      return self->authenticator
          ->reauthenticate(session.firebaseUser, self->registeredEntity().email, f.formCurrentPasswordForEmail)
          .observeOn(network)
          .flatMap([weak, network](const FirebaseUser& user) {
            auto self = weak.lock();
            if (!self) return Single<std::string>::never();
            return self->authenticator->updateEmail(user, self->form().formNewEmail).observeOn(network);
          })
          .flatMap([weak](const std::string&) { return writeSegment(weak, ProfileSegment::updateUserEmail); })
          .map([weak, session](const UserViewModel& written) {
            if (auto self = weak.lock()) {
              self->tavrineSpinner.accept(LoadingMessage::hideWithSuccess);
              self->actionResultRelay.accept(UserActionResult::success(platform::strings::localized("email_change_success")));
              {
                platform::MutexLock lock(self->formMutex_);
                self->form_.formCurrentPasswordForEmail.clear();
              }
              self->profileChangeCompletedRelay.accept(ProfileSegment::updateUserEmail);
              // Pairs the record just written with the identity user from the start of the save,
              // so listeners get the new profile data without waiting for another session.
              self->userInfoRelay.accept(UserSession{written, session.firebaseUser});
            }
            return true;
          });
    });
  }

  // Linking comes first because the later steps build on its result: the display name is set on
  // the linked user, and the record is written only when both have succeeded. A failed link
  // changes neither name nor record.
  void saveLinkedEmail() {
    auto weak = weakSelf();
    auto network = this->networkScheduler;
    startSave([weak, network](const UserSession& session) -> Single<bool> {
      auto self = weak.lock();
      if (!self) return Single<bool>::never();
      const ProfileForm f = self->form();
      return self->authenticator->linkEmailCredential(session.firebaseUser, f.formNewEmail, f.formNewPassword)
          .observeOn(network)
          .flatMap([weak, network](const FirebaseUser& linked) {
            auto self = weak.lock();
            if (!self) return Single<std::string>::never();
            const ProfileForm f = self->form();
            return self->authenticator->updateDisplayName(linked, f.formUserFirstName + " " + f.formUserLastName)
                .observeOn(network);
          })
          .flatMap([weak](const std::string&) { return writeSegment(weak, ProfileSegment::linkEmail); })
          .map([weak](const UserViewModel& written) {
            if (auto self = weak.lock()) {
              self->profileChangeCompletedRelay.accept(ProfileSegment::linkEmail);
              self->tavrineSpinner.accept(LoadingMessage::hideWithSuccess);
              // The address shown is the one in the record returned by the write, not the text in
              // the form.
              self->actionResultRelay.accept(UserActionResult::success(platform::strings::localizedFormat(
                  "successfully_linked_your_account_to_email", {written.email})));
            }
            return true;
          });
    });
  }

 private:
  // shared_from_this yields the base type, so the cast restores this class; the temporary strong
  // pointer ends with the return.
  std::weak_ptr<UpdateUserAdapter> weakSelf() { return std::static_pointer_cast<UpdateUserAdapter>(this->shared_from_this()); }

  void normalise() {
    platform::MutexLock lock(formMutex_);
    form_.normalise();
  }

  // The current session, taken once.
  Single<std::optional<UserSession>> currentSession() const {
    // take(1) completes the continuing session stream after its first value, which asSingle needs.
    // An empty optional is still a value and means nobody is signed in; callers handle it
    // separately from an error.
    return authenticator->currentUserSession().asObservable().take(1).observeOn(this->networkScheduler).asSingle();
  }

  // A missing session goes to errorAlert, whereas a failed save goes to actionResultRelay. Both
  // hide the spinner first, since no success step will do it.
  void reportNoSession() {
    this->tavrineSpinner.accept(LoadingMessage::hide);
    this->errorAlert.accept(std::make_exception_ptr(TavrineError::userSessionNotAvailable()));
  }
  void reportFailure(const std::exception_ptr& error) {
    this->tavrineSpinner.accept(LoadingMessage::hide);
    actionResultRelay.accept(UserActionResult::error(profileFailureText(error)));
  }

  // Normalises, takes the session once and runs `save` with it; reports a
  // missing session or the save's failure.
  template <class Save>
  void startSave(Save save) {
    // Done before the session is requested, so every read of the form inside `save` finds
    // normalised values.
    normalise();
    auto weak = weakSelf();
    currentSession()
        .subscribe(
            [weak, save](const std::optional<UserSession>& session) {
              auto self = weak.lock();
              if (!self) return;
              if (!session) return self->reportNoSession();
              // The save has a subscription of its own, so the outer error handler covers only the
              // session read and this one covers the save. Success is reported inside `save`,
              // hence the empty handler.
              save(*session).subscribe([](bool) {}, [weak](std::exception_ptr error) {
                if (auto self = weak.lock()) self->reportFailure(error);
              }).disposed(self->disposeBag);
            },
            [weak](std::exception_ptr error) {
              if (auto self = weak.lock()) self->reportFailure(error);
            })
        .disposed(this->disposeBag);
  }

  // Static and given the weak pointer, so a step in a chain can call it without locking the
  // adapter first. The record is built from the registered entity plus the given segment's form
  // values.
  static Single<UserViewModel> writeSegment(const std::weak_ptr<UpdateUserAdapter>& weak, ProfileSegment segment) {
    auto self = weak.lock();
    if (!self) return Single<UserViewModel>::never();
    const UserViewModel updated =
        self->form().buildUpdatedUser(self->registeredEntity(), segment, self->signedInUser().id, false);
    return self->userProvider->saveOwnRecord(updated).observeOn(self->networkScheduler);
  }

  // The segment is read and the field checked under one lock, so a segment switch cannot fall
  // between them. The scope ends before publishSegmentValidity, which takes the same lock.
  void check(int tag, bool showMessages) {
    ProfileSegment segment;
    {
      platform::MutexLock lock(formMutex_);
      segment = form_.activeProfileSegment;
      if (segment == ProfileSegment::updatePhoneNumber) return;
      form_.checkField(tag, showMessages);
    }
    publishSegmentValidity(false);
  }

  // Validity goes out on every call, a message only for an invalid segment that is being edited or
  // when forced. For example, invalid with editing and force both false sends just the validity;
  // with force true and an empty text it also sends none(), which blanks the line.
  void publishSegmentValidity(bool force) {
    bool valid = false, editing = false;
    std::string text;
    {
      platform::MutexLock lock(formMutex_);
      const auto segment = form_.activeProfileSegment;
      // All three values are read under one lock, so the message belongs to the same form state as
      // the validity.
      valid = form_.isValid(segment);
      editing = form_.isEditing;
      text = form_.messageText(segment);
    }
    if ((editing || force) && !valid) {
      actionResultRelay.accept(text.empty() ? UserActionResult::none() : UserActionResult::notice(text));
    }
    this->publishValidity(valid);
  }

  // Mutable so that the const readers, form() and didUserUpdateAvatar(), can lock it.
  mutable platform::Mutex formMutex_;
  ProfileForm form_ GUARDED_BY(formMutex_);
  std::optional<platform::images::RgbaImage> formAvatarIcon_ GUARDED_BY(formMutex_);
  bool didUserUpdateAvatar_ GUARDED_BY(formMutex_) = false;
};

}  // namespace tavrine
