/*
 * Gives each kind of record a pair of factories, one for its list and one for its form. A list
 * factory takes makeForm and calls it for each form it opens, so every opening can start from a
 * new adapter, and the form screen is then built by the matching form factory.
 */
#pragma once
// The statuses, tags and glossary screens: their lists and forms built from the
// adapters. GUI thread only.

#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/translations/settings/adapters/CreateStatusAdapter.h"
#include "Tavrine/translations/settings/adapters/CreateTermAdapter.h"
#include "Tavrine/translations/settings/adapters/ManageTranslationSettingsAdapters.h"
#include "Tavrine/settings/screens/SettingsScreens.h"

namespace tavrine {

// The form must not be null: the status is put into it before the screen is returned. An empty
// status makes the screen create one, a filled one edits it.
std::shared_ptr<SettingsFormViewController> makeCreateStatusScreen(platform::rx::SchedulerPtr genericScheduler,
                                                                   std::shared_ptr<CreateStatusAdapter> form,
                                                                   const std::optional<StatusViewModel>& status);
// makeForm may be empty, in which case no form screen is made; if set, it must return a form,
// never null.
std::shared_ptr<SettingsListViewController> makeManageStatusScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageStatusAdapter> list,
    std::function<std::shared_ptr<CreateStatusAdapter>()> makeForm);

std::shared_ptr<SettingsFormViewController> makeCreateTagScreen(platform::rx::SchedulerPtr genericScheduler,
                                                                std::shared_ptr<CreateTagAdapter> form,
                                                                const std::optional<TagViewModel>& tag);
std::shared_ptr<SettingsListViewController> makeManageTagsScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageTagsAdapter> list,
    std::function<std::shared_ptr<CreateTagAdapter>()> makeForm);

// Besides showing the term, this screen reloads its rows whenever the form asks for a new layout.
std::shared_ptr<SettingsFormViewController> makeCreateTermScreen(platform::rx::SchedulerPtr genericScheduler,
                                                                 std::shared_ptr<CreateTermAdapter> form,
                                                                 const std::optional<TermViewModel>& term);
std::shared_ptr<SettingsListViewController> makeManageTermsScreen(
    platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageTermsAdapter> list,
    std::function<std::shared_ptr<CreateTermAdapter>()> makeForm);

}  // namespace tavrine
