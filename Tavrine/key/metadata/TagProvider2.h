#pragma once
// The tags of a project: projects/{projectId}/tags. Read by project only;
// published sorted by name, deleted ones left out.
// Threads as BaseProvider2 (its streams run on networkScheduler); it adds no state of
// its own.

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/key/metadata/TagViewModel.h"

namespace tavrine {

class TagProvider2 : public BaseProvider2<TagDbModel, TagViewModel> {
 public:
  using BaseProvider2::BaseProvider2;
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override { return DataEntityType::tag; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  // "projectId" from the query and "id" from the document, whatever is stored.
  std::optional<TagDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                    const DbQueryParams& params) const override;
  // Stable, by name ignoring case.
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const TagViewModel& tag) const override;

  platform::rx::Observable<ViewModels> entityStreamForTags(const std::string& projectId) {
    return entityStreamProjectId(projectId);
  }
};

}  // namespace tavrine
