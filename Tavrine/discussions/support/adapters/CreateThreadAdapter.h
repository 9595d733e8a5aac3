#pragma once
// The create-thread form: a subject and a first message; sending builds the
// new thread and hands it on entityModificationRelay to the threads list,
// which writes it with its first message. The form writes no record itself.
// What is typed is kept as a draft until the thread is written.
// Threads: the cells call in on the GUI thread, the reloads run on the
// generic scheduler; the typed values sit behind the form's lock.

#include <memory>
#include <mutex>
#include <string>

#include "Tavrine/discussions/support/SupportDrafts.h"
#include "Tavrine/discussions/support/SupportRows.h"
#include "Tavrine/scope/FieldsFormAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct CreateThreadFields {
  std::string subject;
  std::string message;
};

// The user settings as the support screens see them: the signed-in user only;
// a support thread belongs to no organisation or project.
class SupportScopeSettings : public UserSettingsProvider {
 public:
  explicit SupportScopeSettings(std::shared_ptr<const UserSettingsProvider> settings) : settings_(std::move(settings)) {}
  platform::rx::Observable<UserViewModel> signedInUser() const override { return settings_->signedInUser(); }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override;
  platform::rx::Observable<ProjectViewModel> selectedProject() const override;
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return settings_->organizationsById();
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return settings_->projectsByOrganizationId();
  }

 private:
  std::shared_ptr<const UserSettingsProvider> settings_;
};

class CreateThreadAdapter : public FieldsFormAdapter<ThreadViewModel, CreateThreadSection, CreateThreadFields>,
                            public EntityNameDelegate,
                            public TextAreaDelegate {
 public:
  CreateThreadAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<EntityIdGenerator> entityIdGenerator, std::shared_ptr<SupportDrafts> drafts);
  ~CreateThreadAdapter() override;

  const std::shared_ptr<SupportDrafts> drafts;
  std::function<platform::docdb::Timestamp()> clock;  // the current time when empty
  std::chrono::milliseconds draftDelay{400};

  std::string formThreadSubject() const;
  std::string formInitialMessage() const;

  ThreadViewModel buildThread(bool isDeleted);
  void saveThread();
  void deleteThread();
  // Writes the draft now (the screen calls it when it goes away).
  void flushDraft();

  // ---- the form framework
  EntityType entityType() const override { return EntityType::thread; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateThreadSection::sendMessage), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(CreateThreadSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void saveEntity() override { saveThread(); }
  void deleteEntity() override { deleteThread(); }

  // ---- the cells
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;
  void didChangeText(const std::string& text, bool heightChanged) override;

 private:
  using Fields = CreateThreadFields;
  std::shared_ptr<CreateThreadAdapter> self();
  EntityPayload payload(const ThreadViewModel& thread, TransactionMode mode) const;
  const platform::rx::PublishRelay<bool> draftChangedRelay;
  // Recursive (a holder calls back into itself): clang 14's lock analysis cannot
  // express one, so what it guards stays unchecked.
  std::recursive_mutex validityMutex_;
};

}  // namespace tavrine
