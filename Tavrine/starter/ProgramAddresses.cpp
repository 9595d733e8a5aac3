#include "Tavrine/starter/ProgramAddresses.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crypto/Crypto.h"

namespace tavrine {

namespace {

constexpr std::string_view kScheme = "tavrine://";

bool oneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// 4096 as "4,096".
std::string withThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

}  // namespace

bool hasProgramScheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  return true;
}

bool isProgramAddress(std::string_view text) {
  return text.size() <= kLongestProgramAddress && hasProgramScheme(text) && oneLine(text);
}

StartAddresses takeProgramAddresses(int& argc, char** argv) {
  StartAddresses taken;
  int kept = argc > 0 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    if (!hasProgramScheme(argv[i])) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::size_t length = std::strlen(argv[i]);
    if (isProgramAddress({argv[i], length})) {
      std::string address(argv[i], length);
      std::transform(address.begin(), address.begin() + long(kScheme.size()), address.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
      taken.addresses.push_back(std::move(address));
    } else {
      taken.refused.push_back(length);
    }
    std::memset(argv[i], 0, length);
  }
  for (int i = kept; i < argc; ++i) argv[i] = nullptr;
  argc = kept;
  return taken;
}

std::string whyAddressRefused(std::size_t length) {
  if (length > kLongestProgramAddress)
    return "The address is " + withThousands(length) + " characters long, and Tavrine opens none longer than " +
           withThousands(kLongestProgramAddress) + ". Open the link again from the e-mail, whole.";
  return "The address is not one line. Open the link again from the e-mail, whole.";
}

std::string handOverLines(const StartAddresses& addresses) {
  std::string lines;
  for (const auto& address : addresses.addresses) lines += "open " + address + "\n";
  for (const std::size_t length : addresses.refused) lines += "refused " + std::to_string(length) + "\n";
  return lines;
}

bool readHandOverLine(std::string_view line, StartAddresses& into) {
  if (line.starts_with("open ")) {
    const std::string_view address = line.substr(5);
    if (!isProgramAddress(address)) return false;
    into.addresses.emplace_back(address);
    return true;
  }
  if (line.starts_with("refused ")) {
    const std::string_view digits = line.substr(8);
    if (digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    into.refused.push_back(std::size_t(std::strtoull(std::string(digits).c_str(), nullptr, 10)));
    return true;
  }
  return false;
}

StartAddresses takeHandedOverAddresses() {
  StartAddresses handed;
  const char* named = std::getenv(kHandOverFdVariable);
  if (!named) return handed;
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  ::unsetenv(kHandOverFdVariable);
  struct stat st {};
  // Only a pipe: a descriptor left to a terminal or a file is not read.
  if (end == named || *end != '\0' || fd < 3 || fd > 1 << 20 || ::fstat(int(fd), &st) != 0 || !S_ISFIFO(st.st_mode))
    return handed;
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < kLongestHandOver) {
    const ssize_t n = ::read(int(fd), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, std::size_t(n));
  }
  ::close(int(fd));
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t newline = bytes.find('\n', at);
    if (newline == std::string::npos) break;  // a line cut short is no line
    readHandOverLine(std::string_view(bytes).substr(at, newline - at), handed);
    at = newline + 1;
  }
  // The bytes held a one-time code.
  std::fill(bytes.begin(), bytes.end(), '\0');
  return handed;
}

std::string instanceSocketPathFor(const std::string& dataFolder, const char* runtimeFolder) {
  constexpr std::size_t kLongest = sizeof(sockaddr_un::sun_path) - 1;
  // In the data folder, the user's alone: nobody else can take its name.
  const std::string inData = dataFolder + "/instance.socket";
  if (inData.size() <= kLongest) return inData;
  // Too long a path for a socket: the user's runtime folder, where it is private.
  struct stat st {};
  if (!runtimeFolder || runtimeFolder[0] != '/' || ::lstat(runtimeFolder, &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return {};
  // One name per data folder: starts on another folder are not ours.
  const auto digest = platform::crypto::sha256(platform::crypto::asBytes(dataFolder));
  std::string hash;
  char hex[3];
  for (std::size_t i = 0; i < 8; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", unsigned(digest[i]));
    hash += hex;
  }
  const std::string inRuntime = std::string(runtimeFolder) + "/tavrine-" + hash + ".socket";
  return inRuntime.size() <= kLongest ? inRuntime : std::string();
}

}  // namespace tavrine
