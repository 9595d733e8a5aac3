#pragma once
// Opens the program's data before its first window, and answers later starts
// on the same data folder by bringing this one's windows to the front.
// GUI thread, after the application object is made.

#include <QString>
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/starter/ProgramAddresses.h"
#include "Tavrine/translations/keys/RefusedKeySave.h"
#include "platform/docdb/StoreRepair.h"

class QLocalServer;
class QMessageBox;
class QWidget;

namespace platform::identity {
class Auth;
}

namespace platform::docdb {
class Database;
class Status;
}  // namespace platform::docdb

namespace tavrine {

// How a start-up message leaves without a user (offscreen runs).
struct StartupMessageOptions {
  int closeAfterMs = -1;  // closes itself after that long; -1: waits for the user
  QString screenshot;     // saves a picture of itself there first
  // A store of the data whose repair the banner's Repair asked for (a read
  // found a damaged block in it); offered before the data is opened.
  std::optional<platform::docdb::StoreDamage> repair;
  // The program's own addresses it was started with (an e-mailed link), and
  // those refused: a start that finds the data folder open hands them to the
  // program there, which says what it did with them.
  StartAddresses addresses;
};
// Where the addresses a later start hands over go (GUI thread); without a
// handler they are left.
void setAddressHandler(std::function<void(const std::string&)> handler);
// Opens one of the program's addresses: an e-mailed identity link
// ("tavrine://identity/action?mode=...&oobCode=...") applies its code, as the
// code typed on the verification screen would. An address it does not open, or
// a code refused, is told over the window in plain words.
void openProgramAddress(platform::identity::Auth* identity, const std::string& address);
// That message: a box over the front main window saying why, which does not block.
void tellAddressNotOpened(const QString& why);
// The same for an address refused at the start (of `length` bytes: too long, or not one line).
void tellAddressRefused(std::size_t length);

// Where a later start reaches this one: a socket in the data folder (the
// user's alone), or, where that path is too long for a socket, in the user's
// private runtime folder ($XDG_RUNTIME_DIR); empty where neither serves.
QString instanceSocketPath();
// Listens there for later starts (GUI thread): a socket of this user's left
// by an earlier run is taken over; a link, a file or another user's socket
// under the name is left as it is, and `*refused` says why (null returned).
// A connection of another user is refused before a line of it is read.
QLocalServer* listenForLaterStarts(QString* refused);
// What the start says where it could not listen: why, and that it runs on.
QMessageBox* makeSocketRefusedBox(const QString& refused, QWidget* parent = nullptr);
// A later start's hand-over of its addresses and "raise" to the running one:
// nothing is written where the socket's other end is not this user's.
// noWindowShown: it answered, and no window of it shows (it could make none).
enum class HandOver { handed, nobodyListens, anotherUsers, noWindowShown };
HandOver handToTheRunningOne(const StartAddresses& addresses);
// Tests: the user at the other end of a connected socket (by descriptor)
// comes from here instead of the kernel; null: the kernel again.
using PeerUidSource = std::function<std::optional<uid_t>(int fd)>;
void setPeerUidSourceForTests(PeerUidSource source);

// The store a "--repair-store <folder> [--repair-file <name>]" start names,
// when it is one of the data's stores (else none): its kind from the folder.
std::optional<platform::docdb::StoreDamage> storeToRepair(const std::string& folder, const std::string& file);

// What the start offers when a store of the data is damaged: the words of
// the message and the ways back. Logic only; makeRepairOfferBox renders it.
struct RepairOffer {
  QString text;         // the headline
  QString detail;       // what is damaged, where, and what each way does
  bool offersFetchAgain = false;  // a team server's cache: fetch everything again from it
};
RepairOffer repairOfferFor(const platform::docdb::StoreDamage& damage, const std::string& message, bool teamServer);
// What a finished repair says: what was kept, what could not be saved, where the copy is.
QString repairOutcomeText(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way);

// Whether the repair kept everything the store held: the only case its words say "Nothing was lost".
bool repairLostNothing(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way);

// What the start says of a repair cut short that its open finished: what
// the repair saved and lost, as it noted before its first move (or, its
// note damaged, that this cannot be told), and where the copy is.
QMessageBox* makeFinishedRepairBox(const platform::docdb::FinishedRepair& finished, QWidget* parent = nullptr);

enum class RepairChoice { repair, fetchAgain, quit };
// The offer as a window-level message: Repair (the default, Enter), Fetch
// Again from the Server (when offered) and Quit (Escape). The choice is read
// from the box once it is done (repairChoiceOf).
QMessageBox* makeRepairOfferBox(const RepairOffer& offer, QWidget* parent = nullptr);
RepairChoice repairChoiceOf(const QMessageBox& box);
// The repair's outcome as a window-level message (OK goes on with the start).
QMessageBox* makeRepairOutcomeBox(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way,
                                  QWidget* parent = nullptr);

// Exit statuses of a start that cannot go on.
inline constexpr int kExitDataCannotBeOpened = 1;
inline constexpr int kExitAlreadyRunning = 2;

// A data, cache or config folder another user owns, or others may write in,
// is never used: the start says which and why in a window-level message, and
// this is the exit status (none when every folder is sound).
std::optional<int> refuseUnsafeDataFolders(const StartupMessageOptions& options);

// None when the data is open and the program goes on; otherwise the user was
// told in a window-level message why it cannot (another Tavrine has the data
// folder open, which is brought to the front; the disk is full; or what is
// wrong with the data, where it is, and that nothing was deleted), and this
// is the exit status. A damaged store is offered a repair first (above),
// after which the start goes on with the repaired data.
// Once it runs, the windows' saving banner reads the stores' state, and its
// Retry starts a new Tavrine that opens them afresh once this one has ended.
std::optional<int> openDataFolderOrExplain(const StartupMessageOptions& options);
// Ends the background check of the stores' tables the start began.
void endStoreChecks();

// The store's state for the windows' banner, and the writes it refuses
// (each also fails to its caller): those the team server's access rules
// refused are announced on the program's main window: the one `ownWindow`
// gives (a process that runs more than one program, as the team road does),
// else the one the user works in.
using OwnWindow = std::function<QWidget*()>;
void watchStore(const std::shared_ptr<platform::docdb::Database>& db, OwnWindow ownWindow = {});
// Shows that the team server refused a change, when `status` says so. The
// server names projects and organisations by id: users know them by name,
// from `namesById`, else the record is "a project" / "an organisation".
// On `host` when given, else on the main window the user works in.
bool announceRefusedWrite(const platform::docdb::Status& status,
                          const std::map<std::string, std::string>& namesById = {}, QWidget* host = nullptr);
// A key's save the team server refused, as its writer is told: the key, the
// languages and texts refused and why, with the texts to copy. None for a
// refusal because the writer is no longer a member of the project: the
// notice of the project closing says that, and keeps what they typed.
struct RefusedKeySaveNotice {
  std::string title, body;
  std::string copied;  // the refused texts, one a line
};
std::optional<RefusedKeySaveNotice> refusedKeySaveNotice(const RefusedKeySave& refused,
                                                         const std::map<std::string, std::string>& namesById = {});
bool isRefusalOfANonMember(const std::string& reason);
// Shows it on `host` (else the window the user works in); the plain notice
// of the same refusal (announceRefusedWrite) is then not shown.
bool announceRefusedKeySave(const RefusedKeySave& refused, const std::map<std::string, std::string>& namesById = {},
                            QWidget* host = nullptr);
// Shows that the team server could not store a change and never will (it
// is undone), when `status` says so: the server's words name the change.
bool announceUnstoredWrite(const platform::docdb::Status& status, QWidget* host = nullptr);
// The same on the GUI thread, with the names the cache of `db` holds.
void announceRefusedWriteLater(const std::weak_ptr<platform::docdb::Database>& db, const platform::docdb::Status& status,
                               OwnWindow ownWindow = {});
// The records a refusal names by id, as document paths ("projects/<id>").
std::vector<std::string> recordsNamedInRefusal(const std::string& message);

// Returns once process `pid` has ended (or after half a minute): a Tavrine
// started again by Retry waits for the one that held the data folder.
void waitForProcessToEnd(long long pid);

}  // namespace tavrine
