#pragma once
// The screens of API keys: the organisation's keys list, the key form it opens
// beside it (or pushes), and the sheet that shows a new key's secret once.
// The secret lives only in the sheet's memory and, on request, the clipboard.
// GUI thread only.

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "Tavrine/api_keys/adapters/CreateApiKeyAdapter.h"
#include "Tavrine/api_keys/adapters/ManageApiKeysAdapter.h"
#include "Tavrine/settings/screens/SettingsScreens.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrine {

class TavrineButton;
class TavrineLabel;

class CreateApiKeyViewController : public SettingsFormViewController {
  Q_OBJECT
 public:
  CreateApiKeyViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateApiKeyAdapter> adapter);
  const std::shared_ptr<CreateApiKeyAdapter> createApiKeyAdapter;
  // Gets each creation's answer; set by the opener.
  std::function<void(const CreateApiKeyResponse&)> displayNewlyCreatedApiKeyObserver;

  void configureBindings() override;
  // The bottom bar's delete button is never shown: a stored key is read-only here.
  void addDeleteButton(bool enabled, bool hidden, std::optional<std::string> title = std::nullopt) override;
  // The form shown again for another key (none: a new one), what it held dropped.
  void showKey(const std::optional<ApiKeyViewModel>& key);
  // A created key's name is stored: the form beside the list holds nothing to lose.
  bool holdsUnsavedWork() override { return !created_ && holdsTypedText(); }
  bool created() const { return created_; }
  void confirmLeavingWithoutSaving() override;

 private:
  bool created_ = false;
};

class DisplayPrivateKeyViewController : public BaseViewController {
  Q_OBJECT
 public:
  explicit DisplayPrivateKeyViewController(platform::rx::SchedulerPtr genericScheduler);
  QPointer<QLabel> warningIcon;
  QPointer<TavrineLabel> dialogTitle, dialogBody, privateKeyLabel;
  QPointer<QPlainTextEdit> privateKey;
  QPointer<QPushButton> copyPrivateKeyButton;
  QPointer<TavrineButton> dismissButton, dismissButtonMac;
  std::optional<CreateApiKeyResponse> viewModel;

  // The text shown and copied: "<public>.<private>", or "N/A" without a key.
  std::string shownKeyText() const;
  Q_INVOKABLE void didTapCopyKeyButton();
  Q_INVOKABLE void didTapISavedKeyButton();
  void setupViews() override;

 protected:
  void loadView() override;
};

class ManageApiKeysViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  ManageApiKeysViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageApiKeysAdapter> adapter,
                              std::function<std::shared_ptr<CreateApiKeyViewController>()> createApiKeyVCFactory,
                              std::function<std::shared_ptr<DisplayPrivateKeyViewController>()> displayPrivateKeyVCFactory);
  const std::shared_ptr<ManageApiKeysAdapter> manageApiKeyAdapter;
  const std::function<std::shared_ptr<CreateApiKeyViewController>()> createApiKeyVCFactory;
  const std::function<std::shared_ptr<DisplayPrivateKeyViewController>()> displayPrivateKeyVCFactory;
  std::weak_ptr<CreateApiKeyViewController> inspectorVC;

  // Opens the form for a key (none: a new one), reusing the open one.
  void showApiKeyForm(const std::optional<ApiKeyViewModel>& key);
  void confirmRevocation(const ApiKeyViewModel& revoked);
  void displayNewlyCreatedApiKey(const CreateApiKeyResponse& answer);
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;

  void setupViews() override;
  void configureBindings() override;
  void configureBars() override;
  void viewWillDismiss() override;

 private:
  void openForm(const std::optional<ApiKeyViewModel>& key);
  // The form asked for while the open one's key was being created from the question's Save.
  std::optional<std::optional<ApiKeyViewModel>> openOnceCreated_;
};

}  // namespace tavrine
