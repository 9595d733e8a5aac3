/*
 * Keeps each outgoing message as a JSON file of its own in a private folder. send() writes one,
 * messages() reads them back oldest first, and forget() deletes those that carry a given code. The
 * folder is the only record: both readers scan it afresh on each call, and the order comes from
 * the file names. A failed write throws a storage error, while files that do not parse as a JSON
 * object are passed over.
 */
#include "platform/identity/MessageOutbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/crypto/Crypto.h"
#include "platform/fs/Folders.h"
#include "platform/identity/IdentityError.h"
#include <fstream>
#include "platform/json/ParseJson.h"

namespace platform::identity {

namespace {

// The order must follow OutboxMessage::Kind: kindName() indexes by the enum and messages() casts
// the position back. The names are also stored in the files, so after a rename messages() would
// skip the older ones.
constexpr std::array kKinds = {"verifyEmail", "verifyAndChangeEmail", "passwordReset", "phoneCode", "invitation",
                               "taskNotice"};

// A folder in its own right: a link in its place (to a folder others may
// read) is refused and left as it is.
bool isPlainFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat describes a link itself, where stat would follow it to its target. A missing folder
  // gives false, which the callers treat as an empty outbox.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode))
    std::cerr << "tavrine: " << folder.string()
              << " is a symbolic link: Tavrine opens no link in place of a folder of its data, and left it as it is\n";
  return S_ISDIR(st.st_mode);
}

void ensurePrivateFolder(const std::filesystem::path& folder) {
  if (fs::ensurePrivateDir(folder) != 0) fail(IdentityErrorCode::storage);
}

// A message file itself, never one a link leads to.
bool isMessageFile(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  // On an error the type is not `regular`, so an entry that cannot be examined is skipped.
  return entry.symlink_status(ec).type() == std::filesystem::file_type::regular && entry.path().extension() == ".json";
}

}  // namespace

std::string_view kindName(OutboxMessage::Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

FolderMessageOutbox::FolderMessageOutbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

void FolderMessageOutbox::send(const OutboxMessage& message) {
  ensurePrivateFolder(folder_);
  nlohmann::json json = {{"kind", kindName(message.kind)},
                         {"recipient", message.recipient},
                         {"code", message.code},
                         {"link", message.link},
                         {"text", message.text},
                         {"createdAtMs", message.createdAtMs}};
  // Zero-padded time first, so names sort oldest first; the random tail keeps
  // two messages of one millisecond apart.
  char stamp[32];
  // The names are compared as text: unpadded, "999" would sort after "1000".
  std::snprintf(stamp, sizeof stamp, "%015lld", static_cast<long long>(message.createdAtMs));
  static std::atomic<unsigned> sequence{0};
  char seq[16];
  // Keeps messages of one millisecond in the order this process sent them, which the random tail
  // alone would not. The count starts at 0 in each process.
  std::snprintf(seq, sizeof seq, "%08u", sequence.fetch_add(1));
  const std::string name =
      std::string(stamp) + "-" + seq + "-" + crypto::toHex(crypto::randomBytes(6)) + ".json";
  const std::string text = json.dump(2);
  // O_EXCL makes an existing name an error instead of overwriting that message, and O_NOFOLLOW
  // refuses a link in its place.
  const int fd = fs::openPrivateFile(folder_ / name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) fail(IdentityErrorCode::storage);
  // A short write counts as a failure too. The close is a statement of its own, so the descriptor
  // is closed even then, and its result counts because some file systems report a write error only
  // there.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) fail(IdentityErrorCode::storage);
}

void FolderMessageOutbox::forget(const std::string& code) {
  // An empty code would match each message stored without one and delete them all.
  if (code.empty() || !isPlainFolder(folder_)) return;
  std::error_code ec;
  // With `ec` a folder that cannot be opened gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (!isMessageFile(entry)) continue;
    std::ifstream in(entry.path());
    auto json = platform::parseJsonOrDiscarded(in);
    // The scan goes on after a match, so several messages with the same code are all removed.
    if (!json.is_discarded() && json.is_object() && json.value("code", "") == code) {
      in.close();
      std::filesystem::remove(entry.path(), ec);
    }
  }
}

std::vector<OutboxMessage> FolderMessageOutbox::messages() const {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (!isPlainFolder(folder_)) return {};
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (isMessageFile(entry)) files.push_back(entry.path());
  }
  // Directory iteration has no set order; the padded time at the start of each name makes this
  // sort oldest first.
  std::sort(files.begin(), files.end());
  std::vector<OutboxMessage> out;
  for (const auto& file : files) {
    std::ifstream in(file);
    auto json = platform::parseJsonOrDiscarded(in);
    if (json.is_discarded() || !json.is_object()) continue;
    OutboxMessage m;
    const std::string kind = json.value("kind", "");
    auto it = std::find(kKinds.begin(), kKinds.end(), kind);
    // A kind missing from the table has no enum value to stand for it, so the message is left out.
    if (it == kKinds.end()) continue;
    m.kind = static_cast<OutboxMessage::Kind>(it - kKinds.begin());
    m.recipient = json.value("recipient", "");
    m.code = json.value("code", "");
    m.link = json.value("link", "");
    m.text = json.value("text", "");
    m.createdAtMs = json.value("createdAtMs", std::int64_t{0});
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace platform::identity
