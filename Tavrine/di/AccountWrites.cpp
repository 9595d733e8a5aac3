#include "Tavrine/di/AccountWrites.h"

#include <QDateTime>
#include <QLocale>
#include <map>

#include "Tavrine/modules/heldchanges/HeldChangesFeed.h"
#include "Tavrine/modules/heldchanges/screens/AccountSwitchBanners.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindowView.h"
#include "Tavrine/users/StoredReads.h"
#include "platform/docdb/Timestamp.h"
#include "platform/identity/Auth.h"

namespace tavrine {

std::string shortDateText(const platform::docdb::Timestamp& at) {
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(at.seconds()), QLocale::ShortFormat).toStdString();
}

std::shared_ptr<HeldChangesFeed> followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                                               const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  HeldChangesFeed::Inputs inputs;
  inputs.readNames = [weak](std::vector<std::string> ids, HeldChangesFeed::NamesRead done) {
    readAccountNames(weak.lock(), std::move(ids), std::move(done));
  };
  inputs.dateText = shortDateText;
  inputs.makeView = makeHeldChangesWindowView;
  auto feed = HeldChangesFeed::make(db, std::move(inputs));
  auto banners = std::make_shared<AccountSwitchBanners>();
  db->setHeldWriteConflictHandler([feed, banners](const platform::docdb::HeldWriteConflict& conflict) {
    banners->heard(conflict);
    feed->heard(conflict);
  });
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak, banners, feed](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    const std::string uid = user ? user->uid() : std::string();
    // What was asked of the account before goes with it (before the new account's questions come).
    if (db->account() != uid) feed->accountChanged();
    banners->switchAccount(db, uid, user != nullptr);
  });
  return feed;
}

}  // namespace tavrine
