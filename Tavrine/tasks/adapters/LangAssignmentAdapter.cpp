/*
 * Holds one row per language in a map and turns member picks into a changed row, a validity answer
 * and a view reload. Reads go through rows(), which copies the table under the lock, so
 * assignments(), items() and validateForm() work on a snapshot and publish with the lock released.
 * bindForm links the two inputs: the form-ready signal validates and reloads, while a pick must
 * first get through applySelection.
 */
#include "Tavrine/tasks/adapters/LangAssignmentAdapter.h"

#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

platform::ui::SectionLayout rowLayout(LangAssignmentSection) {
  auto layout = platform::ui::SectionLayout::list(104);
  layout.lineSpacing = 15;
  return layout;
}

LangAssignmentAdapter::LangAssignmentAdapter(platform::rx::SchedulerPtr genericScheduler,
                                             platform::rx::SchedulerPtr networkScheduler,
                                             std::shared_ptr<PermissionResolver> permissionResolver,
                                             std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                             std::shared_ptr<EntityIdGenerator> entityIdGenerator)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
           std::move(userSettingsProvider), std::move(entityIdGenerator)) {
  setWorkflow(ViewWorkflow::createLinkedEntity);
}

void LangAssignmentAdapter::setAssignments(const std::vector<TempLangAssignmentViewModel>& rows) {
  platform::MutexLock lock(tableMutex_);
  // A later row for the same locale id overwrites the earlier one: en_US with ann followed by
  // en_US with nobody leaves nobody. Nothing is validated or reloaded here.
  for (const auto& row : rows) availableAssignments_[row.language.localeId] = row;
}

std::vector<TempLangAssignmentViewModel> LangAssignmentAdapter::rows() const {
  platform::MutexLock lock(tableMutex_);
  std::vector<TempLangAssignmentViewModel> out;
  for (const auto& [localeId, row] : availableAssignments_) out.push_back(row);  // a std::map: by locale id
  return out;
}

std::vector<LangAssignmentViewModel> LangAssignmentAdapter::assignments() const {
  std::vector<LangAssignmentViewModel> out;
  for (const auto& row : rows()) {
    if (!row.member) continue;
    LangAssignmentViewModel pair;
    pair.language = row.language;
    pair.member = *row.member;
    out.push_back(std::move(pair));
  }
  return out;
}

bool LangAssignmentAdapter::applySelection(const EntityPayload& payload) {
  // The requester serves only to find the row by locale id; the member it carries is not looked
  // at.
  const auto* row = payload.requester ? payload.requester->as<TempLangAssignmentViewModel>() : nullptr;
  if (!row) return false;
  // Both member types are accepted. If the data holds both, the full project member wins and is
  // reduced to its lite form.
  const auto* member = payload.first<ProjectMemberViewModel>();
  const auto* lite = payload.first<MemberLiteViewModel>();
  if (!member && !lite) return false;
  platform::MutexLock lock(tableMutex_);
  auto found = availableAssignments_.find(row->language.localeId);
  // A pick for a language the table lacks is dropped, so picking cannot add a row.
  if (found == availableAssignments_.end()) return false;
  // Keeps the table's own language value and takes just the member from the pick.
  found->second = TempLangAssignmentViewModel{found->second.language, member ? member->lite() : *lite};
  return true;
}

void LangAssignmentAdapter::bindForm() {
  Base::bindForm();
  // The disposeBag belongs to this adapter, so handlers holding a strong pointer would keep it
  // alive through its own subscriptions.
  auto weak = std::weak_ptr<LangAssignmentAdapter>(std::static_pointer_cast<LangAssignmentAdapter>(weak_from_this().lock()));
  formReadySubject.asObservable()
      .subscribe([weak](platform::rx::Unit) {
        auto self = weak.lock();
        if (!self) return;
        self->validateForm();
        self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
  entitySelectionSubject.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const EntityPayload& payload) {
        auto self = weak.lock();
        // A refused pick ends here, without a new validity answer or reload.
        if (!self || !self->applySelection(payload)) return;
        self->validateForm();
        self->reloadViewRelay.accept(true);
      })
      .disposed(disposeBag);
}

std::vector<platform::ui::AnyHashable> LangAssignmentAdapter::items(LangAssignmentSection) {
  std::vector<AnyHashable> out;
  for (const auto& row : rows()) out.emplace_back(row);
  return out;
}

std::string LangAssignmentAdapter::reuseIdentifier(IndexPath path) const {
  return path.section == 0 ? "LangAssignmentCell" : std::string();
}

void LangAssignmentAdapter::validateForm() {
  // Starts true, so a table without rows is valid. With fr unassigned and de assigned, the fr row
  // makes the answer false.
  bool valid = true;
  for (const auto& row : rows()) valid = valid && row.member.has_value();
  publishValidity(valid);
}

void LangAssignmentAdapter::didRequestActionsOnEntity(const AnyHashable& entity, EntityType, QWidget* view) {
  if (const auto* row = entity.as<TempLangAssignmentViewModel>()) langAssignmentRelay.accept({*row, view});
}

LangAssignmentAdapter::~LangAssignmentAdapter() = default;

}  // namespace tavrine
