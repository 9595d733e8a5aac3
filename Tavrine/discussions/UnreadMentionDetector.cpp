/*
 * Groups a user's unread mentions by key and marks a key's group as read in one batch.
 * markMentionsAsRead writes the group that detectUnreadMentions built, and didReadMentions drops
 * it once the writes have succeeded.
 */
#include "Tavrine/discussions/UnreadMentionDetector.h"

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace rx = platform::rx;

void UnreadMentionDetectorImpl::detectUnreadMentions(const std::vector<MentionViewModel>& mentions,
                                                     const std::string& userId) {
  allMentionsInProject = mentions;
  unreadMentionsPerKey.clear();
  for (const auto& mention : mentions) {
    // The group is created only for an unread mention, so detection leaves no empty groups.
    if (mention.isUnreadBy(userId)) unreadMentionsPerKey[mention.keyId].push_back(mention);
  }
}

void UnreadMentionDetectorImpl::didReadMentions(const std::vector<MentionViewModel>& updatedMentions,
                                                const std::string& keyId) {
  unreadMentionsPerKey.erase(keyId);
  for (const auto& updated : updatedMentions) {
    for (auto& held : allMentionsInProject) {
      // Matching is by id; an updated mention that is not held is ignored, not added.
      if (held.id == updated.id) {
        held = updated;
        break;
      }
    }
  }
}

rx::Disposable UnreadMentionDetectorImpl::markMentionsAsRead(const std::string& keyId, const std::string& userId) {
  auto group = unreadMentionsPerKey.find(keyId);
  if (group == unreadMentionsPerKey.end() || group->second.empty() || !mentionProvider) return rx::Disposable();
  const auto time = platform::docdb::Timestamp::now();
  std::vector<rx::Single<MentionViewModel>> writes;
  for (const auto& mention : group->second) {
    const auto updated = mention.readBy(userId, time);
    writes.push_back(mentionProvider
                         ->markMentionRead(updated, userId, time,
                                           mentionProvider->reference->subCollection(ProjectSubCollection::mentions,
                                                                                     mention.projectId))
                         .observeOn(networkScheduler));
  }
  // If the detector is gone when the writes finish, only the local update is skipped.
  std::weak_ptr<UnreadMentionDetectorImpl> weak = weak_from_this();
  // zip emits once every write has answered. If one fails, didReadMentions does not run, the group
  // stays unread and a later call writes all of it again.
  return rx::zip(std::move(writes))
      .observeOn(networkScheduler)
      .subscribe([weak, keyId](const std::vector<MentionViewModel>& updated) {
        if (auto self = weak.lock()) self->didReadMentions(updated, keyId);
      });
}

}  // namespace tavrine
