#pragma once
// Which mentions of one project the signed-in user has not read, by key,
// and the read marks of a key once its discussion was read. Holds no lock:
// each owner calls it from one serial context; the completion of
// markMentionsAsRead arrives on the network scheduler, so owners serialise
// it with their own calls. Create with std::make_shared.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/discussions/Mention.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class MentionProvider;

class UnreadMentionDetector {
 public:
  virtual ~UnreadMentionDetector() = default;
  virtual void detectUnreadMentions(const std::vector<MentionViewModel>& mentions, const std::string& userId) = 0;
  virtual void didReadMentions(const std::vector<MentionViewModel>& updatedMentions, const std::string& keyId) = 0;
  virtual platform::rx::Disposable markMentionsAsRead(const std::string& keyId, const std::string& userId) = 0;
  // The user's unread mentions by key id.
  virtual const std::map<std::string, std::vector<MentionViewModel>>& unreadMentionsByKey() const = 0;
};

class UnreadMentionDetectorImpl : public UnreadMentionDetector,
                                  public std::enable_shared_from_this<UnreadMentionDetectorImpl> {
 public:
  UnreadMentionDetectorImpl(std::shared_ptr<MentionProvider> mentionProvider, platform::rx::SchedulerPtr networkScheduler)
      : mentionProvider(std::move(mentionProvider)), networkScheduler(std::move(networkScheduler)) {}

  // Replaces the held mentions and groups the user's unread ones by key, in order.
  void detectUnreadMentions(const std::vector<MentionViewModel>& mentions, const std::string& userId) override;
  // Forgets the key's group and puts the written copies in place of the held ones.
  void didReadMentions(const std::vector<MentionViewModel>& updatedMentions, const std::string& keyId) override;
  // Writes one read time into each unread mention of the key; an empty
  // handle (nothing written) when the key has none.
  platform::rx::Disposable markMentionsAsRead(const std::string& keyId, const std::string& userId) override;
  const std::map<std::string, std::vector<MentionViewModel>>& unreadMentionsByKey() const override {
    return unreadMentionsPerKey;
  }

  const std::shared_ptr<MentionProvider> mentionProvider;
  const platform::rx::SchedulerPtr networkScheduler;
  std::vector<MentionViewModel> allMentionsInProject;
  std::map<std::string, std::vector<MentionViewModel>> unreadMentionsPerKey;
};

}  // namespace tavrine
