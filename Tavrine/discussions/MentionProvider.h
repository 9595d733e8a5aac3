#pragma once
// The mentions of a project, sorted by key id (case-insensitive, stable),
// and the read mark of one member: a field update of that member's entry
// with "modifiedDate" and "modifiedBy", delivered as soon as it is issued; a
// write the database later refuses is rolled back there and logged. Threads as
// BaseProvider2 (streams on networkScheduler). Create with std::make_shared.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/discussions/Mention.h"

namespace tavrine {

class MentionProvider : public BaseProvider2<MentionDbModel, MentionViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<MentionDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                        const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const MentionViewModel& viewModel) const override;

  // `mention` already carries the read; the single delivers it once the update is issued.
  platform::rx::Single<MentionViewModel> markMentionRead(const MentionViewModel& mention, const std::string& userId,
                                                         platform::docdb::Timestamp readTime,
                                                         const platform::docdb::CollectionReference& collection);
};

extern template class BaseProvider2<MentionDbModel, MentionViewModel>;

}  // namespace tavrine
