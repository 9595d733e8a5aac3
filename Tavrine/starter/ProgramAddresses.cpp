/*
 * Sorts a start's arguments into addresses to open and lengths to refuse, carries both between
 * processes as text lines, and names the socket on which a running program is reached. One check,
 * isProgramAddress, guards both ways in, the command line and the hand-over lines, so an address
 * in StartAddresses put there by this code is one line of bounded length. That is what lets the
 * line format do without escaping. Buffers that held an address are overwritten once it has been
 * copied out.
 */
#include "Tavrine/starter/ProgramAddresses.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace tavrine {

namespace {

constexpr std::string_view kScheme = "tavrine://";

// The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative and
// count as control characters.
bool oneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// SHA-256 (FIPS 180-4) of `text`: the starter's own, so that it loads no
// crypto library before it has taken the address out of its command line.
std::array<std::uint8_t, 32> sha256(std::string_view text) {
  static constexpr std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string message(text);
  // Padding is a 0x80 byte, zeros up to 56 modulo 64, then the bit length in 8 bytes, high byte
  // first. A text of 55 bytes fills one block of 64; one of 56 has no room left for the length and
  // takes two.
  message += char(0x80);
  while (message.size() % 64 != 56) message += '\0';
  // Counted from the text, since the message has already grown by its padding.
  const std::uint64_t bits = std::uint64_t(text.size()) * 8;
  for (int i = 7; i >= 0; --i) message += char((bits >> (i * 8)) & 0xff);
  // Called with n from 2 to 25 only; an n of 0 would shift by 32, which is undefined.
  const auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t block = 0; block < message.size(); block += 64) {
    std::uint32_t w[64];
    // Each byte goes through uint8_t first, or a negative char would spread its sign over the
    // higher bytes.
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t(std::uint8_t(message[block + 4 * i])) << 24 |
             std::uint32_t(std::uint8_t(message[block + 4 * i + 1])) << 16 |
             std::uint32_t(std::uint8_t(message[block + 4 * i + 2])) << 8 | std::uint8_t(message[block + 4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order matters: each variable takes its neighbour's old value before that one is
      // overwritten, and e needs d before d becomes c.
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  std::array<std::uint8_t, 32> digest{};
  // High byte first: digest byte 5 is h[1] shifted right by 16.
  for (int i = 0; i < 32; ++i) digest[std::size_t(i)] = std::uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// 4096 as "4,096".
std::string withThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so earlier commas don't move later positions: 1234567 becomes 1234,567
  // and then 1,234,567. Three digits or fewer get none.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

}  // namespace

bool hasProgramScheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = text[i];
    // Folds ASCII letters by hand, so the locale has no say.
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  return true;
}

bool isProgramAddress(std::string_view text) {
  return text.size() <= kLongestProgramAddress && hasProgramScheme(text) && oneLine(text);
}

StartAddresses takeProgramAddresses(int& argc, char** argv) {
  StartAddresses taken;
  // Slot 0, the program's name, stays untouched; an empty argument list keeps nothing.
  int kept = argc > 0 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    if (!hasProgramScheme(argv[i])) {
      argv[kept++] = argv[i];
      continue;
    }
    // Measured before the blanking, after which the argument reads as empty.
    const std::size_t length = std::strlen(argv[i]);
    if (isProgramAddress({argv[i], length})) {
      std::string address(argv[i], length);
      std::transform(address.begin(), address.begin() + long(kScheme.size()), address.begin(),
                     [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
      taken.addresses.push_back(std::move(address));
    } else {
      taken.refused.push_back(length);
    }
    // Comes after the copy above, and covers refused arguments as well.
    std::memset(argv[i], 0, length);
  }
  // Clears the slots left over by the move, so the list still ends in a null at the new argc.
  for (int i = kept; i < argc; ++i) argv[i] = nullptr;
  argc = kept;
  return taken;
}

std::string whyAddressRefused(std::size_t length) {
  // The length alone tells the reason: an argument of the scheme that is short enough can only
  // have been refused for a control character.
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
    // Checked again, as the line comes from another process; unlike on the command line, the
    // scheme's case is kept as given.
    if (!isProgramAddress(address)) return false;
    into.addresses.emplace_back(address);
    return true;
  }
  if (line.starts_with("refused ")) {
    const std::string_view digits = line.substr(8);
    // Twelve digits at most fit a 64-bit size without overflow, and the digit test keeps out the
    // signs and blanks strtoull would accept.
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
  // Blocks until each write end is closed. The limit is tested before a read, so short reads can
  // carry the total past it by less than one buffer.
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
    // The result is ignored on purpose of the loop: a line that isn't understood is skipped and
    // the next is still read.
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
  // With lstat a symbolic link is not followed and fails the folder test. Mode 0700 passes; 0755
  // leaves bits under 077 and gives an empty path.
  if (!runtimeFolder || runtimeFolder[0] != '/' || ::lstat(runtimeFolder, &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return {};
  // One name per data folder: starts on another folder are not ours.
  const auto digest = sha256(dataFolder);
  std::string hash;
  char hex[3];
  // Eight bytes give 16 hex digits, which keeps the name short whatever the data folder's length.
  for (std::size_t i = 0; i < 8; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", unsigned(digest[i]));
    hash += hex;
  }
  const std::string inRuntime = std::string(runtimeFolder) + "/tavrine-" + hash + ".socket";
  return inRuntime.size() <= kLongest ? inRuntime : std::string();
}

}  // namespace tavrine
