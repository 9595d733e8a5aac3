/*
 * Counts the held writes of an account switch and turns them into the sentences the user reads. A
 * sign-out first notes how many writes it made itself. When the switch arrives, switchAsTold takes
 * that number, subtracts it and remembers what is still held per store and account, so that later
 * switches and the welcome text can subtract it too. heldWritesNotice then words the adjusted
 * counts. The two function-local tables behind this are shared by the whole process, keyed by the
 * store's address and each guarded by its own mutex.
 */
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"

#include <algorithm>
#include <map>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

// Only exactly 1 takes the singular; callers ask for text only once the count is above zero.
std::string changes(size_t n) { return n == 1 ? "1 change" : std::to_string(n) + " changes"; }

}  // namespace

namespace {

struct SignOutWrites {
  platform::Mutex mutex;
  std::map<const platform::docdb::Database*, size_t> writes GUARDED_BY(mutex);
};

SignOutWrites& signOutWrites() {
  // A static local is built on first use, and its initialization is thread-safe; the mutex inside
  // guards the accesses after that.
  static SignOutWrites noted;
  return noted;
}

// The count noted for `db` at its sign-out, taken once.
size_t takeSignOutWrites(const platform::docdb::Database& db) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.writes.find(&db);
  if (it == noted.writes.end()) return 0;
  const size_t n = it->second;
  // Erased so that a later sign-out of the same store can't subtract this number a second time.
  noted.writes.erase(it);
  return n;
}

// The sign-out's own writes still held for each account that signed out,
// per store: not the user's changes, in any count of another account's.
struct HeldSignOutWrites {
  platform::Mutex mutex;
  std::map<const platform::docdb::Database*, std::map<std::string, size_t>> held GUARDED_BY(mutex);
};

HeldSignOutWrites& heldSignOutWrites() {
  static HeldSignOutWrites noted;
  return noted;
}

void noteHeldSignOutWrites(const platform::docdb::Database& db, const std::string& account, size_t writes) {
  // Nothing held means no entry, for instance when the sign-out's writes had gone out before the
  // switch.
  if (account.empty() || writes == 0) return;
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  // Added up, since an account can sign out several times before it returns: two sign-outs with
  // one held write each leave 2.
  noted.held[&db][account] += writes;
}

// Those of every account, as held now (none forgotten).
size_t heldSignOutWritesOf(const platform::docdb::Database& db) {
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.held.find(&db);
  size_t all = 0;
  if (it != noted.held.end())
    for (const auto& [account, writes] : it->second) all += writes;
  return all;
}

// Those of the accounts other than `signedIn`; `signedIn`'s own go out now, and are forgotten.
size_t takeHeldSignOutWritesBut(const platform::docdb::Database& db, const std::string& signedIn) {
  auto& noted = heldSignOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.held.find(&db);
  if (it == noted.held.end()) return 0;
  // Dropped before the sum, so the account signing in isn't counted among the others.
  it->second.erase(signedIn);
  size_t others = 0;
  for (const auto& [account, writes] : it->second) others += writes;
  return others;
}

}  // namespace

void noteSignOutWrites(const platform::docdb::Database& db, size_t writes) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  // Replaces an earlier number rather than adding to it: only the latest sign-out's writes are
  // counted out at the next switch.
  noted.writes[&db] = writes;
}

platform::docdb::Database::AccountSwitch withoutSignOutWrites(platform::docdb::Database::AccountSwitch turn,
                                                              size_t ownWrites) {
  // Writes go out in order: when any is kept, the last ones (the sign-out's) are.
  turn.keptForPrevious = turn.keptForPrevious > ownWrites ? turn.keptForPrevious - ownWrites : 0;
  return turn;
}

// At most one notice comes of a switch, and the order of the tests is the priority: the account
// that just left, then other accounts, then the user's own resumed changes. The last two need
// somebody signed in.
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

std::optional<HeldWritesNotice> resumedWritesNotice(size_t resumed, size_t asked) {
  // Capped first, so the subtraction further down can't wrap; 5 asked of 2 resumed counts as 2 of
  // 2.
  asked = std::min(asked, resumed);
  if (asked == 0) return std::nullopt;
  HeldWritesNotice notice;
  notice.title = "Your changes meet newer ones";
  if (asked == resumed) {
    notice.body = changes(resumed) + " you made here before " +
                  (resumed == 1 ? "meets a newer one and waits" : "meet newer ones and wait") + " for your answer.";
    return notice;
  }
  // At least 1 here, as the case of all being asked about has returned: 4 resumed with 1 asked
  // leaves "the other 3 were sent".
  const size_t sent = resumed - asked;
  notice.body = "Of " + changes(resumed) + " you made here before, " + std::to_string(asked) + " " +
                (asked == 1 ? "meets a newer one and waits" : "meet newer ones and wait") + " for your answer; " +
                (sent == 1 ? "the other was sent." : "the other " + std::to_string(sent) + " were sent.");
  return notice;
}

KeptForOthers keptForOtherAccounts(const platform::docdb::Database& db) {
  KeptForOthers kept;
  // Counts rows, not conflicts, so one conflict can add several.
  for (const auto& conflict : db.heldWriteConflictsOfOthers()) kept.asked += heldChangeRows(conflict, {}).size();
  const size_t held = db.heldWriteCount(), own = heldSignOutWritesOf(db);
  // The two numbers come from separate reads and may not match, hence the floor at zero.
  kept.unsent = held > own ? held - own : 0;
  return kept;
}

std::string keptForOthersText(KeptForOthers kept) {
  std::string text;
  if (kept.asked > 0)
    text = platform::strings::localizedFormat("held_changes_welcome_asked", {kept.asked});
  if (kept.unsent > 0) {
    // The space goes in only when both sentences are present.
    if (!text.empty()) text += " ";
    text += platform::strings::localizedFormat("held_changes_welcome_unsent", {kept.unsent});
  }
  return text;
}


platform::docdb::Database::AccountSwitch switchAsTold(const platform::docdb::Database& db, const std::string& before,
                                                      const std::string& now, bool signedIn,
                                                      platform::docdb::Database::AccountSwitch turn) {
  // With nobody signed in, only keptForPrevious is adjusted, which is enough because
  // heldWritesNotice doesn't look at keptForOthers then.
  if (!signedIn) {
    const auto told = withoutSignOutWrites(turn, takeSignOutWrites(db));
    // The difference is what was really subtracted, not what was noted: 3 kept and 1 own remembers
    // 1, 0 kept and 1 own remembers nothing. It relies on `turn` having been passed by value and
    // so still holding the full count.
    noteHeldSignOutWrites(db, before, turn.keptForPrevious - told.keptForPrevious);
    return told;
  }
  // Taking the smaller of the two keeps the unsigned count from wrapping. With 1 kept for others
  // and 1 noted, 0 is left, and the notice can move on to the resumed changes.
  turn.keptForOthers -= std::min(turn.keptForOthers, takeHeldSignOutWritesBut(db, now));
  return turn;
}

bool saysSending(const platform::docdb::Database::AccountSwitch& turn, bool signedIn) {
  // Repeats the priority of heldWritesNotice: the sending notice appears only if both earlier
  // cases are empty. A change to the order there has to be made here as well.
  return signedIn && turn.keptForPrevious == 0 && turn.keptForOthers == 0 && turn.resumed > 0;
}

}  // namespace tavrine
