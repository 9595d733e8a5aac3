#pragma once
// The banners of an account switch: what became of the changes it left
// unsent, and of those a sign-in sent on. The backend's answers to what was
// sent on come on the database's threads, whenever they come (also before the
// switch's call returns); the questions the switch asks again itself (kept
// from before, or found here) come on the thread that switches, and are not
// of what it sent on. The notice that changes are being sent goes once the
// window holds one of them.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "platform/docdb/Database.h"

namespace tavrine {

struct HeldWritesNotice;

class AccountSwitchBanners : public std::enable_shared_from_this<AccountSwitchBanners> {
 public:
  // A held change heard of `db`, on its threads, before the feed lists it.
  void heard(const platform::docdb::HeldWriteConflict& conflict);
  // Switches `db` to the account `uid` ("" with `signedIn` false: nobody) and
  // tells the user what became of the changes unsent.
  void switchAccount(const std::shared_ptr<platform::docdb::Database>& db, const std::string& uid, bool signedIn);

 private:
  void tell(const HeldWritesNotice& notice, std::optional<size_t> sendingSince);

  std::atomic<size_t> answered_{0};
  QPointer<QWidget> sendingNotice_;  // GUI thread
};

}  // namespace tavrine
