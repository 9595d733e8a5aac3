#pragma once
// Opens the program's data before its first window, and answers later starts
// on the same data folder by bringing this one's windows to the front.
// GUI thread, after the application object is made.

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::docdb {
class Database;
class Status;
}  // namespace platform::docdb

namespace tavrine {

// How a start-up message leaves without a user (offscreen runs).
struct StartupMessageOptions {
  int closeAfterMs = -1;  // closes itself after that long; -1: waits for the user
  QString screenshot;     // saves a picture of itself there first
};

// Exit statuses of a start that cannot go on.
inline constexpr int kExitDataCannotBeOpened = 1;
inline constexpr int kExitAlreadyRunning = 2;

// None when the data is open and the program goes on; otherwise the user was
// told in a window-level message why it cannot (another Tavrine has the data
// folder open, which is brought to the front; or what is wrong with the data,
// where it is, and that nothing was deleted), and this is the exit status.
// Once it runs, the windows' saving banner reads the stores' state, and its
// Retry starts a new Tavrine that opens them afresh once this one has ended.
std::optional<int> openDataFolderOrExplain(const StartupMessageOptions& options);

// The store's state for the windows' banner, and the writes it refuses
// (each also fails to its caller): those the team server's access rules
// refused are announced in the active window.
void watchStore(const std::shared_ptr<platform::docdb::Database>& db);
// Shows that the team server refused a change, when `status` says so. The
// server names projects and organisations by id: users know them by name,
// from `namesById`, else the record is "a project" / "an organisation".
bool announceRefusedWrite(const platform::docdb::Status& status,
                          const std::map<std::string, std::string>& namesById = {});
// Shows that the team server could not store a change and never will (it
// is undone), when `status` says so: the server's words name the change.
bool announceUnstoredWrite(const platform::docdb::Status& status);
// The same on the GUI thread, with the names the cache of `db` holds.
void announceRefusedWriteLater(const std::weak_ptr<platform::docdb::Database>& db, const platform::docdb::Status& status);
// The records a refusal names by id, as document paths ("projects/<id>").
std::vector<std::string> recordsNamedInRefusal(const std::string& message);

// Returns once process `pid` has ended (or after half a minute): a Tavrine
// started again by Retry waits for the one that held the data folder.
void waitForProcessToEnd(long long pid);

}  // namespace tavrine
