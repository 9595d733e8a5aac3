#pragma once
// One audit criterion of a filter while the user edits it: when keys (or
// translation values) were created or last modified, by whom, and for values
// in which languages. The purpose decides which criteria group it builds.
// Shown as nine sections of header, method, language, date and member rows.
//
// Threads: the screen and the date picker call in on the main thread; the
// member lists arrive on the serial scheduler; one lock guards the form.
// Create with std::make_shared.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterScopeSelection.h"
#include "Tavrine/modules/keyeditor/adapters/KeyAttributesAdapter.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/EntityPayload.h"

namespace tavrine {

enum class KeyModifiedViewPurpose : int { keyCreated, keyModified, translationCreated, translationModified };
std::optional<KeyModifiedViewPurpose> keyModifiedViewPurpose(int raw);
std::string localizedTitle(KeyModifiedViewPurpose purpose);

enum class KeyCreatedOrModifiedSection : int {
  languageScopeTitle, languageFilteringMethods, languageOptions,
  keyCreatedDateTitle, keyCreatedDateMethods, keyCreatedDateQuery,
  keyCreatedByTitle, keyCreatedByMethods, keyCreatedByMembers,
};
inline constexpr int kKeyCreatedOrModifiedSectionCount = 9;
std::optional<KeyCreatedOrModifiedSection> keyCreatedOrModifiedSection(int raw);

using KeyCreatedOrModifiedIndexPath = FilterPanelIndexPath<KeyCreatedOrModifiedSection>;

// A language to scope translation criteria to, and whether it is chosen.
struct ScopedLanguageRow {
  KnownLanguage language;
  bool selected = false;
  friend bool operator==(const ScopedLanguageRow&, const ScopedLanguageRow&) = default;
};

using KeyCreatedOrModifiedRow = std::variant<HeaderWithTitleViewModel, FilterScopeSelectionViewModel, ScopedLanguageRow,
                                             StatefulMemberLite, DropdownViewModel>;

class KeyCreatedOrModifiedAdapter : public BaseNonSpecializedAdapter,
                                    public FilterPanelAdapter<KeyCreatedOrModifiedSection, KeyCreatedOrModifiedIndexPath>,
                                    public HeaderInfoDelegate,
                                    public DropdownMenuDelegate,
                                    public EntityInteractionDelegate,
                                    public std::enable_shared_from_this<KeyCreatedOrModifiedAdapter> {
 public:
  KeyCreatedOrModifiedAdapter(KeyModifiedViewPurpose purpose, platform::rx::SchedulerPtr genericSerialScheduler,
                              platform::rx::SchedulerPtr networkScheduler,
                              std::shared_ptr<const UserSettingsProvider> userSettingsProvider,
                              ProjectMembersStream projectMembers);

  const KeyModifiedViewPurpose keyModifiedViewPurpose;

  const std::vector<FilteringMethod> availableLanguageMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};
  const std::vector<FilteringMethod> availableDateMethods{FilteringMethod::before, FilteringMethod::on,
                                                          FilteringMethod::after};
  const std::vector<FilteringMethod> availableByMethods{FilteringMethod::equals, FilteringMethod::doesNotEqual};

  struct Form {
    FilteringMethod languageFilteringMethod = FilteringMethod::none;
    std::vector<KnownLanguage> selectedLanguages;  // a set, in the order chosen
    FilteringMethod dateFilteringMethod = FilteringMethod::none;
    std::optional<platform::docdb::Timestamp> selectedDate;
    FilteringMethod byFilteringMethod = FilteringMethod::none;
    std::vector<MemberLiteViewModel> selectedMembers;  // a set, in the order chosen
    std::set<std::string> alreadySelectedMemberIds;
    std::set<std::string> alreadySelectedLanguageIds;
  };
  Form form() const;
  bool isTranslationPurpose() const;

  // The criteria group of the purpose as the one data element of a payload.
  EntityPayload currentSelections() const;
  // Refills the form from a group of the purpose (others are ignored); members and
  // languages are picked again by id when their rows arrive.
  void restoreSelections(const platform::ui::AnyHashable& criteria);

  int numberOfSections() const { return kKeyCreatedOrModifiedSectionCount; }
  int numberOfItems(KeyCreatedOrModifiedSection section) const;
  std::string_view reuseIdentifier(KeyCreatedOrModifiedIndexPath indexPath) const;
  // A drawn row's: a header's outside the panel's sections.
  std::string reuseIdentifier(platform::ui::IndexPath path) const {
    const auto s = keyCreatedOrModifiedSection(path.section);
    return s ? std::string(reuseIdentifier(KeyCreatedOrModifiedIndexPath{*s, path.item})) : "HeaderCCell";
  }
  KeyCreatedOrModifiedRow cellViewModel(KeyCreatedOrModifiedIndexPath indexPath) const;

  // Follows the selected project: its members and (for values) its languages.
  void loadData();
  void applyProject(const ProjectViewModel& project);
  void applyProjectMembers(const std::vector<MemberLiteViewModel>& members);

  void didChooseMethod(FilteringMethod method, KeyCreatedOrModifiedSection methodsSection);
  void didTapLanguage(int item);
  void didTapMember(int item);
  void didChooseDate(std::optional<platform::docdb::Timestamp> date);
  void didTapSectionButton(int sectionRawValue);

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel&) override {}
  void didTapOnSectionButton(int referencingSection) override { didTapSectionButton(referencingSection); }
  void didTapOnDropdown(DropdownIntent intent) override;
  void didClearDropdown() override;
  void didRequestToSelectEntity(const platform::ui::AnyHashable& entity, EntityType type) override;
  void didRequestToEditEntity(const platform::ui::AnyHashable&) override {}
  void didRequestToRemoveEntity(const platform::ui::AnyHashable&, EntityType) override {}

 private:
  FilteringMethod Form::*methodOf(KeyCreatedOrModifiedSection methodsSection) const;
  const std::vector<FilteringMethod>* offeredIn(KeyCreatedOrModifiedSection methodsSection) const;
  void chooseMethodIfUnsetLocked(KeyCreatedOrModifiedSection methodsSection,
                                 std::vector<KeyCreatedOrModifiedIndexPath>& shown);

  Form form_;
  std::vector<ScopedLanguageRow> languages_;
  std::vector<StatefulMemberLite> members_;
};

}  // namespace tavrine

// A language row is a list item of the panel.
template <>
struct std::hash<tavrine::ScopedLanguageRow> {
  std::size_t operator()(const tavrine::ScopedLanguageRow& row) const {
    std::size_t seed = 0;
    tavrine::hashCombine(seed, row.language);
    tavrine::hashCombine(seed, row.selected);
    return seed;
  }
};
