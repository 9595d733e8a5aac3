#pragma once
// The program's folders, after the XDG base-directory conventions:
//   data   $XDG_DATA_HOME/tavrine   (~/.local/share/tavrine)
//   cache  $XDG_CACHE_HOME/tavrine  (~/.cache/tavrine)
//   config $XDG_CONFIG_HOME/tavrine (~/.config/tavrine)
// When TAVRINE_DATA_DIR is set (tests always set it) all three live under it:
// $TAVRINE_DATA_DIR itself, $TAVRINE_DATA_DIR/cache and $TAVRINE_DATA_DIR/config
// (a relative value below the current folder).
// The environment is read on every call, so tests may change it. Folders are
// created on demand; safe for concurrent use.
//
// What lies there is the user's alone (accounts, tokens, organisations): every
// folder is 0700 and every file 0600 whatever the umask. Code that writes
// there creates folders with ensureDir and files with openPrivateFile (or
// sets the mode with makePrivate right after creating them).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::fs {

std::filesystem::path dataDir();
std::filesystem::path cacheDir();
std::filesystem::path configDir();
// Where dataDir() is, without making it.
std::filesystem::path dataPath();

// The user's home folder ($HOME).
std::filesystem::path homeFolder();
// The user's documents folder as the desktop names it ($XDG_CONFIG_HOME/user-dirs.dirs,
// else ~/Documents) where that folder exists, else the home folder. Never created.
std::filesystem::path documentsFolder();

// Creates `dir` and its missing parents as private folders (0700) and sets
// `dir` itself 0700; returns it. Only for folders of the program's data.
// Below the data, cache or config folder every folder is opened without
// following a link: a link, a file or another user's folder in the place of
// one is refused and left as it is, named once on standard error. 0 once
// made, else the error: ELOOP (a link), ENOTDIR (no folder), EPERM (another
// user's), or the one making it met; `refused` gets the folder at fault.
int ensurePrivateDir(const std::filesystem::path& dir, std::filesystem::path* refused = nullptr);
// ensurePrivateDir, for callers that find out at their own open; returns `dir`.
std::filesystem::path ensureDir(const std::filesystem::path& dir);
// Why ensurePrivateDir refused `folder` with `error`, in words naming it.
std::string whyNotAFolder(const std::filesystem::path& folder, int error);

// open(2) of a file of the program's data, created 0600 (and set so, since
// the umask may have taken bits away); -1 with errno on failure. A link in
// the file's place (ELOOP) and a file that is not this user's own or no
// plain file (EPERM) are refused and left as they are, with a line on
// standard error naming them; O_TRUNC cuts only a file found to be ours.
int openPrivateFile(const std::filesystem::path& file, int flags);
// Why openPrivateFile failed on `file` with `error`, in words naming it.
std::string whyNotOpened(const std::filesystem::path& file, int error);

// Takes the lock of the file open on `fd` (flock, exclusive) without
// waiting: 0 once held, else the error: EWOULDBLOCK while another holds it,
// another (ENOLCK, EINVAL...) where the file system cannot lock.
int lockWithoutWaiting(int fd);
// Tests: every lock from now on fails with `error`, as on a file system that
// cannot lock (0: locks work again).
void failLocksForTests(int error);
// Why a lock of `file` failed with an error other than another holder, in
// words naming the folder and what to do.
std::string whyNotLocked(const std::filesystem::path& file, int error);

// Sets a file 0600 or a folder 0700, without following a link.
void makePrivate(const std::filesystem::path& path);

// Sets every folder below and including `root` 0700 and every file 0600,
// never following a link; returns the paths it had to change.
std::vector<std::filesystem::path> tightenTree(const std::filesystem::path& root);

// tightenTree over the data, cache and config folders, without creating them.
std::vector<std::filesystem::path> tightenDataFolders();

// The data, cache and config folders that exist but are not this user's
// alone to write in: another user's, no folder, or writable by others (its
// group too), who could rename or swap what lies in them. Each as why, in
// words naming it; empty when every one is sound or not made yet. A folder
// of the user's own that others may only read is no reason: the start makes
// it private (tightenDataFolders). A link of the user's own in a folder's
// place is followed, as the user's own choice, and what it leads to is
// judged; a link of another user's (there, or one it leads through) is a
// reason, wherever it leads.
std::vector<std::string> unsafeDataRoots();

}  // namespace platform::fs
