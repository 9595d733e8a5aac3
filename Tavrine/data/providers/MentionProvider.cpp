/*
 * Supplies the mention-specific steps that BaseProvider2 calls. The project id links them: it
 * picks the subcollection to read, is written into each decoded record, and is read back from the
 * view model to find that subcollection again. Records become view models one for one, in a
 * single-value stream.
 */
#include "Tavrine/data/providers/MentionProvider.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

template class BaseProvider2<MentionDbModel, MentionViewModel>;

DataEntityType MentionProvider::dataEntityType() const {
  return DataEntityType::mention;
}

auto MentionProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::mentions, projectId), modifiedAfter);
}

auto MentionProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // Without a projectId in the parameters recordWithIds gives no record, so the document is
  // skipped.
  return recordWithIds<MentionDbModel>(document, {{"projectId", params.projectId}});
}

auto MentionProvider::convert(const DbModels& dbModels) const -> platform::rx::Observable<ViewModels> {
  return viewModelStreamOf<MentionViewModel>(dbModels);
}

platform::docdb::CollectionReference MentionProvider::collectionReference(const MentionViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::mentions, viewModel.text("projectId"));
}

}  // namespace tavrine
