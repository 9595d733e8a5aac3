#pragma once
// The key-attribute part of a filter while the user edits it: for nine
// attributes of a key the chosen comparison and, where one is needed, a search
// text, the members who last modified the key or a date. Built into criteria
// whenever the screen asks, refilled from criteria made earlier, and shown as
// 23 sections of header, method, search, member and date rows.
//
// Threads: the screen, its cells and the date picker call in on the main
// thread; the member lists arrive on the serial scheduler; the screen builds
// the criteria on a scheduler of its own. One lock guards the form, so every
// caller sees it whole. Create with std::make_shared.

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterScopeSelection.h"
#include "Tavrine/filters/FilterTechnique.h"
#include "Tavrine/modules/keyeditor/adapters/FilterPanelAdapter.h"
#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/TextFieldPurpose.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

enum class KeyAttributesSection : int {
  keySearchTitle, keySearchMethods, keySearchQuery,
  descriptionTitle, descriptionMethods,
  descriptionSearchTitle, descriptionSearchMethods, descriptionSearchQuery,
  screenshotTitle, screenshotMethods,
  pluralTitle, pluralMethods,
  charLimitTitle, charLimitMethods,
  customAttributesSearchTitle, customAttributesSearchMethods, customAttributesSearchQuery,
  modifiedByTitle, modifiedByMethods, modifiedByOptions,
  modifiedDateTitle, modifiedDateMethods, modifiedDateQuery,
};
inline constexpr int kKeyAttributesSectionCount = 23;
std::optional<KeyAttributesSection> keyAttributesSection(int raw);

using KeyAttributesIndexPath = FilterPanelIndexPath<KeyAttributesSection>;

using KeyAttributesRow = std::variant<HeaderWithTitleViewModel, FilterScopeSelectionViewModel, EntityNameViewModel,
                                      StatefulMemberLite, DropdownViewModel>;

class KeyAttributesAdapter : public BaseNonSpecializedAdapter,
                             public FilterPanelAdapter<KeyAttributesSection, KeyAttributesIndexPath>,
                             public HeaderInfoDelegate,
                             public EntityNameDelegate,
                             public DropdownMenuDelegate,
                             public EntityInteractionDelegate,
                             public std::enable_shared_from_this<KeyAttributesAdapter> {
 public:
  KeyAttributesAdapter(platform::rx::SchedulerPtr genericSerialScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<const UserSettingsProvider> userSettingsProvider,
                       ProjectMembersStream projectMembers);

  const std::vector<FilteringMethod> availableKeySearchMethods{
      FilteringMethod::equals, FilteringMethod::doesNotEqual, FilteringMethod::contains,
      FilteringMethod::doesNotContain, FilteringMethod::startsWith, FilteringMethod::endsWith};
  const std::vector<FilteringMethod> availableDescriptionMethods{FilteringMethod::doesHave, FilteringMethod::doesNotHave};
  const std::vector<FilteringMethod> availableDescriptionSearchMethods{
      FilteringMethod::contains, FilteringMethod::doesNotContain, FilteringMethod::startsWith, FilteringMethod::endsWith};
  const std::vector<FilteringMethod> availableScreenshotMethods{FilteringMethod::doesHave, FilteringMethod::doesNotHave};
  const std::vector<FilteringMethod> availablePluralMethods{FilteringMethod::is, FilteringMethod::isNot};
  const std::vector<FilteringMethod> availableCharLimitMethods{FilteringMethod::doesHave, FilteringMethod::doesNotHave};
  const std::vector<FilteringMethod> availableModifiedDateMethods{FilteringMethod::before, FilteringMethod::on,
                                                                  FilteringMethod::after};
  const std::vector<FilteringMethod> availableModifiedByMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};
  const std::vector<FilteringMethod> availableCustomAttributeSearchMethods{FilteringMethod::contains,
                                                                           FilteringMethod::doesNotContain};

  // The form, as one value the screen and the tests read as a copy.
  struct Form {
    FilteringMethod keyFilteringMethod = FilteringMethod::none;
    std::string keySearchQuery;
    FilteringMethod descriptionSearchFilteringMethod = FilteringMethod::none;
    std::string descriptionSearchQuery;
    std::string customAttributesSearchQuery;
    FilteringMethod descriptionFilteringMethod = FilteringMethod::none;
    FilteringMethod pluralFilteringMethod = FilteringMethod::none;
    FilteringMethod screenshotFilteringMethod = FilteringMethod::none;
    FilteringMethod charLimitFilteringMethod = FilteringMethod::none;
    FilteringMethod modifiedDateFilteringMethod = FilteringMethod::none;
    FilteringMethod modifiedByFilteringMethod = FilteringMethod::none;
    FilteringMethod customAttributesFilteringMethod = FilteringMethod::none;
    std::vector<MemberLiteViewModel> selectedMembers;  // a set: each member once, in the order chosen
    std::set<std::string> alreadySelectedMemberIds;
    std::optional<platform::docdb::Timestamp> selectedDate;
  };
  Form form() const;
  std::vector<StatefulMemberLite> projectMembers() const;

  // Criteria from the form, and the form from criteria made earlier.
  KeyAttributesFiltering currentSelections() const;
  void restoreSelections(const std::optional<KeyAttributesFiltering>& criteria);

  // Data source.
  int numberOfSections() const { return kKeyAttributesSectionCount; }
  int numberOfItems(KeyAttributesSection section) const;
  std::string_view reuseIdentifier(KeyAttributesIndexPath indexPath) const;
  // A drawn row's: a header's outside the panel's sections and rows.
  std::string reuseIdentifier(platform::ui::IndexPath path) const {
    const auto s = keyAttributesSection(path.section);
    const std::string id = s ? std::string(reuseIdentifier(KeyAttributesIndexPath{*s, path.item})) : std::string();
    return id.empty() ? "HeaderCCell" : id;
  }
  KeyAttributesRow cellViewModel(KeyAttributesIndexPath indexPath) const;

  // Starts the member lists of the selected project; ended by replacing `disposeBag`.
  void loadData();
  void applyProjectMembers(const std::vector<MemberLiteViewModel>& members);

  // The user's actions.
  void didChooseMethod(FilteringMethod method, ApplyFilteringOn subject);
  std::optional<KeyAttributesIndexPath> indexPathOfChosenMethod(FilteringMethod method, ApplyFilteringOn subject) const;
  void didChangeQuery(const std::string& text, TextFieldPurpose purpose);
  void didTapMember(const StatefulMemberLite& row, EntityType type);
  void deselectAllMembers(KeyAttributesSection section);
  void didChooseDate(std::optional<platform::docdb::Timestamp> date);
  void didTapSectionButton(int sectionRawValue);
  void clearSection(KeyAttributesSection section);

  // The cells' delegate calls.
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel&) override {}
  void didTapOnSectionButton(int referencingSection) override { didTapSectionButton(referencingSection); }
  void didChangeName(const std::string& text, TextFieldPurpose purpose) override { didChangeQuery(text, purpose); }
  void didTapOnDropdown(DropdownIntent intent) override;
  void didClearDropdown() override;
  void didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) override;
  void didRequestToEditEntity(const platform::ui::AnyHashable&) override {}
  void didRequestToRemoveEntity(const platform::ui::AnyHashable&, EntityType) override {}

 private:
  struct Attribute {
    ApplyFilteringOn on;
    FilteringMethod Form::*method;
    const std::vector<FilteringMethod>* offered;
    KeyAttributesSection methodsSection;
  };
  std::optional<Attribute> attribute(ApplyFilteringOn on) const;
  std::optional<Attribute> attributeOfMethodsSection(KeyAttributesSection section) const;
  std::optional<KeyAttributesIndexPath> indexPathLocked(FilteringMethod method, ApplyFilteringOn subject) const;
  void deselectAllMembersLocked();
  void clearSectionLocked(KeyAttributesSection section);
  StatefulMemberLite makeStatefulMember(const MemberLiteViewModel& member, int position);

  Form form_;
  std::vector<StatefulMemberLite> projectMembers_;
  std::vector<KeyAttributesIndexPath> initiallySelectedIndexPaths_;
};

}  // namespace tavrine
