/*
 * Checks and joins a relative path as text, one "/"-separated part at a time, without consulting
 * the disk. Each part passes its checks before it is appended, so a refusal yields no half-built
 * path.
 */
#include "platform/fs/SafePath.h"

namespace platform::fs {

bool isSafeComponent(std::string_view c) {
  if (c.empty() || c == "." || c == "..") return false;
  for (char ch : c) {
    if (ch == '/' || ch == '\\' || ch == '\0') return false;
  }
  return true;
}

std::optional<std::filesystem::path> confinePath(const std::filesystem::path& base, std::string_view relative,
                                                 std::string* why) {
  auto fail = [&](const char* reason) -> std::optional<std::filesystem::path> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (relative.empty()) return fail("empty path");
  if (relative.front() == '/') return fail("absolute path");
  std::filesystem::path out = base;
  size_t start = 0;
  // With <= rather than <, a trailing "/" gives a last, empty part: for "a/" the second round
  // starts at 2, the size, and is refused.
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    if (part.empty()) return fail("empty path component");
    if (part == "." || part == "..") return fail("relative path component");
    if (!isSafeComponent(part)) return fail("forbidden character in path");
    out /= std::string(part);
    start = end + 1;
  }
  return out;
}

std::string sanitizeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; without the cast, UTF-8 bytes above 0x7f would compare as below
    // 0x20 and turn into "_".
    unsigned char u = static_cast<unsigned char>(ch);
    out += (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7f) ? '_' : ch;
  }
  size_t dots = 0;
  while (dots < out.size() && out[dots] == '.') ++dots;
  if (dots > 0) out.replace(0, dots, "_");
  if (out.empty()) out = "_";
  return out;
}

}  // namespace platform::fs
