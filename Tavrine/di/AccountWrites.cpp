#include "Tavrine/di/AccountWrites.h"

#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

std::string changes(size_t n) { return n == 1 ? "1 change" : std::to_string(n) + " changes"; }

}  // namespace

std::optional<HeldWritesNotice> heldWritesNotice(const platform::docdb::Database::AccountSwitch& turn, bool signedIn) {
  HeldWritesNotice notice;
  if (turn.keptForPrevious > 0) {
    const bool one = turn.keptForPrevious == 1;
    notice.title = "Changes kept for the account that signed out";
    notice.body = changes(turn.keptForPrevious) + (one ? " was" : " were") +
                  " made here by the account that signed out and not sent yet. " + (one ? "It stays" : "They stay") +
                  " on this computer and " + (one ? "goes" : "go") + " out when that account signs in here again" +
                  (signedIn ? "; nothing of it is sent as yours." : ".");
    return notice;
  }
  if (signedIn && turn.keptForOthers > 0) {
    notice.title = "Changes of another account are kept";
    notice.body = changes(turn.keptForOthers) + " made here by another account " +
                  (turn.keptForOthers == 1 ? "waits" : "wait") +
                  " until that account signs in here again; nothing of it is sent as yours.";
    return notice;
  }
  if (signedIn && turn.resumed > 0) {
    notice.title = "Your changes are being sent";
    notice.body = changes(turn.resumed) + " you made here before " + (turn.resumed == 1 ? "is" : "are") +
                  " being sent now.";
    return notice;
  }
  return std::nullopt;
}

void followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                   const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    const auto turn = db->setAccount(user ? user->uid() : std::string());
    auto notice = heldWritesNotice(turn, user != nullptr);
    if (!notice) return;
    platform::rx::MainScheduler::instance()->schedule([notice = *notice] {
      platform::ui::BannerCard card;
      card.title = notice.title;
      card.body = notice.body;
      card.symbolName = "info.circle";
      platform::ui::BannerPresenter::show(card, 12);
    });
  });
}

std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db) {
  auto user = auth ? auth->currentUser() : nullptr;
  if (db && db->account() != (user ? user->uid() : std::string())) return std::nullopt;
  return platform::identity::idTokenFor(auth);
}

}  // namespace tavrine
