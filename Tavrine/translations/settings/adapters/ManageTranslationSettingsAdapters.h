#pragma once
// The list adapters of the statuses, tags and glossary screens. Statuses and tags
// belong to the current project, glossary terms to the organisation. Tag cards
// are coloured where the organisation gives tags colours; a term matches a search
// by its name, description or (translatable terms) a translation.

#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/key/metadata/TagProvider2.h"
#include "Tavrine/key/metadata/TermProvider2.h"
#include "Tavrine/settings/adapters/SettingsListAdapter.h"
#include "Tavrine/ui_kit/lists/ListSections.h"

namespace tavrine {

class ManageStatusAdapter : public SettingsListAdapter<StatusDbModel, StatusViewModel, ManageStatusSection> {
 public:
  ManageStatusAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<StatusProvider2> provider,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver);
  ~ManageStatusAdapter() override;
};

class ManageTagsAdapter : public SettingsListAdapter<TagDbModel, TagViewModel, ManageTagsSection> {
 public:
  ManageTagsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<TagProvider2> provider,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<PermissionResolver> permissionResolver);
  ~ManageTagsAdapter() override;
};

class ManageTermsAdapter : public SettingsListAdapter<TermDbModel, TermViewModel, ManageTermsSection> {
 public:
  ManageTermsAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                     std::shared_ptr<TermProvider2> provider,
                     std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                     std::shared_ptr<PermissionResolver> permissionResolver);
  ~ManageTermsAdapter() override;
  bool entity(const TermViewModel& term, const std::string& word) const override;
};

}  // namespace tavrine
