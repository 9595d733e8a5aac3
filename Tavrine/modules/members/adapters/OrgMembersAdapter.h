#pragma once
// The logic of the organisation members list: the picker from which the user
// who adds a member to the current project chooses a person who already
// belongs to the organisation through another project. Two sections: the
// people of other projects (selectable, each person once, with the first
// membership delivered) and the people of the current project with the
// organisation's owners (shown, not selectable). A membership of the whole
// organisation that is not an owner's gives no row. Rows keep the order of
// the member join; the search keeps the rows whose display name holds any
// word of the query and marks the words. The picked row leaves on
// didSelectMember. The memberships come from the member provider's
// membership provider.
//
// The member stream runs on networkScheduler; rows are built, searched and
// read on genericScheduler (serial); the rows sit behind a lock. Create with
// std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class AvatarGenerator;
class OrgMemberProvider2;
class PhoneNumberObfuscator;
class TextHighlighter;

// A row of the members list; the screen's cell implements it.
class MemberSelectionRowCell {
 public:
  virtual ~MemberSelectionRowCell() = default;
  // A selectable row reports taps to the delegate; another shows the disabled background.
  virtual void configure(const MemberSelectionViewModel& row, std::weak_ptr<EntityInteractionDelegate2> delegate) = 0;
};

class OrgMembersAdapter : public BaseCreateEntityAdapter<DummyViewModel, MemberSelectionSection>,
                          public EntityInteractionDelegate2,
                          public HeaderInfoDelegate {
 public:
  OrgMembersAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                    std::shared_ptr<PermissionResolver> permissionResolver,
                    std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                    std::shared_ptr<const TextHighlighter> textHighlighter,
                    std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator,
                    std::shared_ptr<const AvatarGenerator> avatarGenerator,
                    std::shared_ptr<OrgMemberProvider2> orgMembersProvider);
  ~OrgMembersAdapter() override;

  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<OrgMemberProvider2> orgMembersProvider;
  const platform::rx::PublishRelay<MemberSelectionViewModel> didSelectMember;

  // The rows shown, per section.
  std::vector<MemberSelectionViewModel> shownRows(MemberSelectionSection section) const;
  bool isInSearchMode() const;

  EntityType entityType() const override { return EntityType::projectMember; }
  bool usesCollectionView() const override { return false; }
  void bindForm() override;
  std::vector<AnyHashable> items(MemberSelectionSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  // Runs on genericScheduler; a blank query shows every row again.
  void applyWithSearchQuery(const std::string& query) override;

  // Rebuilds both sections from a delivery of the member join and shows all rows.
  void applyMembers(const std::vector<ProjectMemberViewModel>& members);
  MemberSelectionViewModel makeSelectionRow(const ProjectMemberViewModel& member) const;

  // A tapped selectable row leaves on didSelectMember; anything else is ignored.
  void didSelectEntity(const AnyHashable& entity, EntityType type) override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel&) override {}
  void didTapOnSectionButton(int) override {}

  static HeaderWithTitleViewModel headerViewModel(MemberSelectionSection section);
  // 35 points, 27 on the desktop idiom.
  static int headerHeight(bool runningInMac);
  // The "you" mark of the signed-in user's row; the e-mail, or the masked phone without one.
  static std::string youIndicator(const MemberSelectionViewModel& row);
  static std::string emailOrPhone(const MemberSelectionViewModel& row);

 private:
  mutable platform::Mutex rowsMutex_;
  std::vector<MemberSelectionViewModel> allMembersNotInCurrentProject_ GUARDED_BY(rowsMutex_);
  std::vector<MemberSelectionViewModel> allMembersInCurrentProject_ GUARDED_BY(rowsMutex_);
  std::vector<std::vector<MemberSelectionViewModel>> filteredMemberList_ GUARDED_BY(rowsMutex_);
  bool isInSearchMode_ GUARDED_BY(rowsMutex_) = false;
};

}  // namespace tavrine
