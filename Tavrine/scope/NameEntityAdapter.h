#pragma once
// The small form that asks for one name, with an explanatory footer under it. It builds
// no record: hosts prefill it and take every accepted name from entityNameRelay.

#include <optional>
#include <string>

#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class NameEntityAdapter : public BaseCreateEntityAdapter<DummyViewModel, NameEntitySection>,
                          public EntityNameDelegate {
 public:
  NameEntityAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~NameEntityAdapter() override;

  const platform::rx::PublishRelay<std::string> entityNameRelay;
  // The name as typed and the footer text. Edited on the main thread, read by the
  // reloads and validations of the other schedulers: behind a lock of their own.
  std::string formEntityName() const;
  std::string formJustification() const;

  // Deleting is never offered; a non-empty name turns the form to update mode.
  void prefill(const std::optional<std::string>& name, const std::string& justification);

  void bindForm() override;
  std::vector<AnyHashable> items(NameEntitySection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;

  void didChangeName(const std::string& text, TextFieldPurpose purpose) override;

 private:
  mutable platform::Mutex fieldsMutex_;
  std::string formEntityName_ GUARDED_BY(fieldsMutex_);
  std::string formJustification_ GUARDED_BY(fieldsMutex_);
};

}  // namespace tavrine
