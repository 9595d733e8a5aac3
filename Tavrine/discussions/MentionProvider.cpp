/*
 * Reads a project's mentions and writes one member's read mark. A read goes from queryProjectId
 * through dbModel to convert, which needs no further fetches and so gives its sorted list at once.
 * The read mark bypasses the full save and updates single fields of the document.
 */
#include "Tavrine/discussions/MentionProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

template class BaseProvider2<MentionDbModel, MentionViewModel>;

namespace rx = platform::rx;

DataEntityType MentionProvider::dataEntityType() const { return DataEntityType::mention; }

auto MentionProvider::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::mentions, projectId), modifiedAfter);
}

auto MentionProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The project id must come from the query; the key id is taken from the document, as a mention
  // lies under the project and not under a key.
  if (!params.projectId) return std::nullopt;
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return MentionDbModel::initFromDictionary(*data);
}

auto MentionProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  ViewModels mentions;
  mentions.reserve(dbModels.size());
  for (const auto& record : dbModels) mentions.push_back(record.toViewModel());
  // Key ids that differ only in case count as equal and keep the order in which they were read.
  std::stable_sort(mentions.begin(), mentions.end(), [](const MentionViewModel& a, const MentionViewModel& b) {
    return compareCaseInsensitive(a.keyId, b.keyId) < 0;
  });
  return rx::Observable<ViewModels>::from(std::vector<ViewModels>{std::move(mentions)});
}

platform::docdb::CollectionReference MentionProvider::collectionReference(const MentionViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::mentions, viewModel.projectId);
}

rx::Single<MentionViewModel> MentionProvider::markMentionRead(const MentionViewModel& mention, const std::string& userId,
                                                              platform::docdb::Timestamp readTime,
                                                              const platform::docdb::CollectionReference& collection) {
  // The dotted name addresses one entry inside the map: for user u1 it is "mentionedUsers.u1".
  // Sending a whole map under "mentionedUsers" would replace the other members' read times as
  // well. The date and the entry carry the same time, as in readBy.
  platform::docdb::Map update{{"modifiedDate", readTime},
                              {"modifiedBy", userId},
                              {"mentionedUsers." + userId, readTime}};
  return updateFields(collection.document(mention.id), std::move(update), mention);
}

}  // namespace tavrine
