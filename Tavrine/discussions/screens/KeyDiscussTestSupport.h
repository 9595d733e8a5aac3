/*
 * Tests push member and message lists into replaying subjects, and the closures handed to the
 * adapter read those subjects or append what the adapter stores and posts to plain vectors. A test
 * builds DiscussionServices first, gets its adapter from adapter(), drives it, and then compares
 * the vectors with what it expected. The closures hold the services object by raw pointer, so it
 * must stay in place and outlive the adapters made from it.
 */
#pragma once
// Test support: a key discussion adapter over lists, users and stores the
// test holds, with the signed-in user U1 in project P1 of organisation O1,
// the member Bea (UB) and an unanswered invitation of Cem (UC).

#include <any>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine::discussion_testing {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

inline constexpr std::int64_t kNoon = 1765540800;  // 2025-12-12 12:00 UTC

// The author goes in as an id alone; the tests expect the adapter to attach the user behind it as
// messageCreator.
inline KeyMessageViewModel message(const std::string& id, const std::string& author, std::int64_t at,
                            const std::string& body = "hello", const std::string& key = "K1") {
  return KeyMessageViewModel::make(id, "P1", key, body, ChatMessageType::plainText, "", std::nullopt, std::nullopt,
                                   std::nullopt, author, Timestamp(at, 0));
}

inline UserViewModel user(const std::string& id, const std::string& first, const std::string& last) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  u.firstName = first;
  u.lastName = last;
  u.email = first + "@example.com";
  return u;
}

// The member id and the user id differ on purpose: the composer tracks "mB" while a sent message
// names "UB", so mixing them up fails a test.
inline ProjectMemberViewModel member(const std::string& id, const UserViewModel& u, InvitationStatus status, bool me = false) {
  auto m = ProjectMemberViewModel::makeEmpty();
  m.id = id;
  m.userId = u.id;
  m.firstName = u.firstName;
  m.lastName = u.lastName;
  m.associatedUser = u;
  m.invitationStatus = status;
  m.isSignedInUser = me;
  return m;
}

class SequentialMessageIds : public EntityIdGenerator {
 public:
  // Counted up before use, so the first id is M1. Each call of adapter() makes a new generator and
  // starts at M1 again.
  int next = 0;
  std::string newDocumentId() override { return "M" + std::to_string(++next); }
};

// The page's services over lists the test sends.
struct DiscussionServices {
  std::shared_ptr<test::FixedSettings> settings;
  // Replays the latest list, so an adapter that subscribes after the constructor still gets the
  // members sent there.
  rx::ReplaySubject<std::vector<ProjectMemberViewModel>> members{1};
  std::map<std::string, std::shared_ptr<rx::ReplaySubject<std::vector<KeyMessageViewModel>>>> messages;
  std::map<std::string, UserViewModel> directory;  // users the user query finds
  std::vector<std::vector<std::string>> userQueries;
  std::vector<KeyMessageViewModel> saved;
  std::vector<MentionViewModel> mentions;
  std::vector<std::vector<std::any>> posted;
  // Looked at on each save, so a test can switch it in the middle of a run.
  bool failSaves = false;
  UserViewModel me = user("U1", "Una", "Ulm"), bea = user("UB", "Bea", "Bauer"), cem = user("UC", "Cem", "Cole");

  DiscussionServices() {
    auto project = ProjectViewModel::makeEmpty();
    project.id = "P1";
    settings = std::make_shared<test::FixedSettings>(project);
    settings->user = me;
    members.onNext({member("m0", me, InvitationStatus::accepted, true), member("mB", bea, InvitationStatus::accepted),
                    member("mC", cem, InvitationStatus::notRespondedYet)});
  }
  // Creates the key's subject on first use, so the test and the adapter may ask for it in either
  // order. The reference stays valid because the map holds the subject by pointer and no entry is
  // removed.
  rx::ReplaySubject<std::vector<KeyMessageViewModel>>& list(const std::string& key) {
    auto& slot = messages[key];
    if (!slot) slot = std::make_shared<rx::ReplaySubject<std::vector<KeyMessageViewModel>>>(1);
    return *slot;
  }
  // The immediate scheduler lets a test assert right after sending a list; a test scheduler holds
  // the work until the test starts it.
  std::shared_ptr<KeyDiscussAdapter> adapter(rx::SchedulerPtr scheduler = rx::ImmediateScheduler::instance()) {
    KeyDiscussAdapter::Dependencies d;
    d.genericScheduler = d.networkScheduler = scheduler;
    d.userSettingsProvider = settings;
    d.projectMembers = [this](const std::string&, const std::string&) { return members.asObservable(); };
    d.messageStream = [this](const std::string&, const std::string& key) { return list(key).asObservable(); };
    // Ends after one list: the latest one sent, or the first to come if there is none yet.
    d.fetchMessages = [this](const std::string&, const std::string& key) { return list(key).asObservable().take(1); };
    d.fetchUsers = [this](const std::vector<std::string>& ids) {
      // Recorded before the lookup, so ids that match nobody are seen too; the answer simply
      // leaves those out.
      userQueries.push_back(ids);
      std::vector<UserViewModel> found;
      for (const auto& id : ids)
        if (auto it = directory.find(id); it != directory.end()) found.push_back(it->second);
      return rx::Observable<std::vector<UserViewModel>>::just(found);
    };
    d.saveMessage = [this](const KeyMessageViewModel& m) {
      // A refused message never reaches saved, so that vector holds successful stores only.
      if (failSaves) return rx::Single<KeyMessageViewModel>::error(std::make_exception_ptr(std::runtime_error("offline")));
      saved.push_back(m);
      return rx::Single<KeyMessageViewModel>::just(m);
    };
    d.saveMention = [this](const MentionViewModel& m) {
      mentions.push_back(m);
      return rx::Single<MentionViewModel>::just(m);
    };
    // One entry per call, with the batch kept whole: posted.size() counts calls and
    // posted[0].size() the requests in the first.
    d.postMentionRequests = [this](const std::vector<std::any>& info) { posted.push_back(info); };
    d.entityIdGenerator = std::make_shared<SequentialMessageIds>();
    d.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    d.supportUser = user("SUPPORT", "Support", "Team");
    d.clock = [] { return Timestamp(kNoon, 0); };
    return std::make_shared<KeyDiscussAdapter>(std::move(d));
  }
};

inline MentionViewModel unreadMention(const std::string& id, const std::string& key) {
  MentionViewModel m;
  m.id = id;
  m.projectId = "P1";
  m.keyId = key;
  // U1 is listed with no value, the state in which the adapter tests take the mention as unread.
  m.mentionedUsers["U1"] = std::nullopt;
  return m;
}

}  // namespace tavrine::discussion_testing
