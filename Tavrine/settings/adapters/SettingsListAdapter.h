#pragma once
// The list adapter of every settings list (platforms, features, statuses, tags,
// glossary terms): the records of the current project (or organisation) as cards in
// section 0, then a "create new" card in section 1 for users who may edit, outside
// the filter workflow. It follows the provider's stream from each readiness signal,
// narrows it by the workflow and restores the selection its opener asked for.
// Saves and deletions come from the editor and the cards through the generic base.
//
// Threads as BaseViewAdapter2: the stream on the network scheduler, the lists on the
// generic scheduler. Create with std::make_shared.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/shared/UiState.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/scope/SelectionPayload.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

struct SettingsListConfig {
  EntityType entityType = EntityType::notAnEntity;
  std::string cardCellId;          // the reuse identifier of the record cards
  std::string createNewTitleKey;   // the "create new" card
  std::string createNewBodyKey;
  bool scopedByOrganization = false;  // glossary terms belong to the organisation
};

template <ProviderRecord DbModel, ViewModel3 ViewModel, ViewSection Section>
class SettingsListAdapter : public BaseViewAdapter2<DbModel, ViewModel, Section> {
 public:
  using Base = BaseViewAdapter2<DbModel, ViewModel, Section>;
  using AnyHashable = platform::ui::AnyHashable;
  using IndexPath = platform::ui::IndexPath;
  // The live list of a project's (or organisation's) records.
  using Stream = std::function<platform::rx::Observable<std::vector<ViewModel>>(const std::string& scopeId)>;

  SettingsListAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<BaseProvider2<DbModel, ViewModel>> provider,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<PermissionResolver> permissionResolver, SettingsListConfig config, Stream stream)
      : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(provider),
             std::move(userSettingsProvider), std::move(permissionResolver)),
        config(std::move(config)),
        stream_(std::move(stream)) {}

  const SettingsListConfig config;

  EntityType entityType() const override { return config.entityType; }
  // A deletion or creation moves the inspector along, when the editor sits there: a
  // pushed editor closes after its save and must not be pushed again for the new record.
  bool editsInInspectorOnMac() const override { return editorInInspector; }
  std::atomic<bool> editorInInspector{false};  // set by the screen (GUI thread), read by the saves

  std::vector<AnyHashable> items(Section section) override {
    std::vector<AnyHashable> rows;
    if (ViewSectionTraits<Section>::sectionIndex(section) == 0) {
      for (const auto& e : this->filteredEntityList) rows.emplace_back(e);
    } else if (showsCreateNewCard()) {
      rows.emplace_back(createNewCard());
    }
    return rows;
  }
  std::string reuseIdentifier(IndexPath path) const override {
    return path.section == 0 ? config.cardCellId : std::string("CreateNewCCell");
  }

  bool showsCreateNewCard() const {
    return this->canUserEditEntity && this->workflow_ != ViewWorkflow::filterCreation;
  }
  CreateNewViewModel createNewCard() const {
    using platform::strings::localized;
    return CreateNewViewModel{localized(config.createNewTitleKey), "icon_create_new", localized(config.createNewBodyKey),
                              config.entityType, std::nullopt, false};
  }
  // The state a record's card is drawn with.
  UiState cardState(const ViewModel& entity, bool displayTagColor = true) const {
    return this->recordState(entity.id, displayTagColor);
  }
  // Add-new is offered to writers outside the filter workflow.
  static bool allowsAddingNew(const PermissionAwareEntity& permissions, ViewWorkflow workflow) {
    bool write = false;
    for (auto p : permissions.permissions) write = write || p == Permission::write;
    return write && workflow != ViewWorkflow::filterCreation;
  }

  platform::rx::Observable<std::vector<ViewModel>> primaryQuery(bool) override {
    const std::string scope = scopeId();
    if (isBlank(scope)) return platform::rx::Observable<std::vector<ViewModel>>::never();
    return stream_(scope);
  }

  void bind() override {
    Base::bind();
    auto weak = std::weak_ptr<SettingsListAdapter>(
        std::static_pointer_cast<SettingsListAdapter>(this->shared_from_this()));
    this->formReadySubject.asObservable()
        .observeOn(this->networkScheduler)
        .flatMapLatest([weak](const platform::rx::Unit&) {
          auto self = weak.lock();
          if (!self) return platform::rx::Observable<std::vector<ViewModel>>::never();
          return self->primaryQuery(false).observeOn(self->networkScheduler);
        })
        .observeOn(this->genericScheduler)
        .subscribe([weak](const std::vector<ViewModel>& list) {
          if (auto self = weak.lock()) self->takeList(list);
        })
        .disposed(this->disposeBag);
  }

  // The list as the workflow shows it, with the selection to restore marked.
  void takeList(const std::vector<ViewModel>& all) {
    std::vector<ViewModel> list;
    const auto& chosen = this->previouslySelectedEntityIds;
    for (const auto& e : all) {
      const bool wasChosen = chosen.count(e.id) > 0;
      switch (this->workflow_) {
        case ViewWorkflow::selectEntity:
          if (!wasChosen) list.push_back(e);
          break;
        case ViewWorkflow::displayOnlyFilteredItems:
        case ViewWorkflow::displayOnlyFilteredItemsInSeparateScene:
          if (wasChosen) list.push_back(e);
          break;
        default: list.push_back(e);
      }
    }
    const bool displayOnly = this->workflow_ == ViewWorkflow::displayOnlyFilteredItems;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& id = list[i].id;
      if (this->activeItemIds->contains(id) || (!displayOnly && chosen.count(id))) {
        this->activeItemIds->add(id);
        this->indexPathsToRestoreSelections.insert(IndexPath{0, static_cast<int>(i)});
      }
    }
    this->setPrimaryEntities(list);
    this->filteredEntityList = list;
    bool animated = true;
    if (this->isInitialLoad) {
      this->isInitialLoad = false;
      animated = false;
    }
    this->reloadDataRelay.accept(animated);
  }

  // The selection reported to the opener of a picker.
  EntityPayload selectionPayload() const { return makeEntityPayload(*this, NavigationIntent::goForward); }

 protected:
  std::string scopeId() const {
    return config.scopedByOrganization ? this->currentOrg.id : this->currentProject.id;
  }

 private:
  static bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  }
  Stream stream_;
};

}  // namespace tavrine
