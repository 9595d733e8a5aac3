#include "platform/docdb/ResourcePath.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb {

void ResourcePath::validateSegment(std::string_view segment) {
  if (segment.empty())
    throw DocdbError(ErrorCode::InvalidArgument, "empty path segment or document id");
  if (segment.size() > kMaxSegmentBytes)
    throw DocdbError(ErrorCode::InvalidArgument,
                     "path segment or document id longer than 1500 bytes (" +
                         std::to_string(segment.size()) + ")");
  if (!internal::isValidUtf8(segment))
    throw DocdbError(ErrorCode::InvalidArgument, "path segment or document id is not valid UTF-8");
}

const std::vector<std::string>& ResourcePath::noSegments() {
  static const std::vector<std::string> none;
  return none;
}

ResourcePath::ResourcePath(std::vector<std::string> segments) {
  for (const auto& s : segments) validateSegment(s);
  if (!segments.empty()) segments_ = std::make_shared<const std::vector<std::string>>(std::move(segments));
}

std::string ResourcePath::unescapeSegment(std::string_view s) {
  if (s.find('%') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      char a = s[i + 1], b = s[i + 2];
      if (a == '2' && (b == 'F' || b == 'f')) {
        out += '/';
        i += 2;
        continue;
      }
      if (a == '2' && b == '5') {
        out += '%';
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

ResourcePath ResourcePath::parse(std::string_view text) {
  if (text.empty()) throw DocdbError(ErrorCode::InvalidArgument, "empty path");
  std::vector<std::string> segs;
  size_t start = 0;
  while (true) {
    size_t slash = text.find('/', start);
    std::string_view raw = text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
    if (raw.empty())
      throw DocdbError(ErrorCode::InvalidArgument, "path \"" + std::string(text) + "\" has an empty segment");
    segs.push_back(unescapeSegment(raw));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return ResourcePath(std::move(segs));
}

ResourcePath ResourcePath::appending(std::string segment) const {
  validateSegment(segment);
  const auto& mine = segments();
  std::vector<std::string> segs;
  segs.reserve(mine.size() + 1);
  segs.insert(segs.end(), mine.begin(), mine.end());
  segs.push_back(std::move(segment));
  ResourcePath p;
  p.segments_ = std::make_shared<const std::vector<std::string>>(std::move(segs));
  return p;
}

ResourcePath ResourcePath::parent() const {
  const auto& mine = segments();
  ResourcePath p;
  if (mine.size() > 1)
    p.segments_ = std::make_shared<const std::vector<std::string>>(mine.begin(), mine.end() - 1);
  return p;
}

bool ResourcePath::isChildOf(const ResourcePath& collection) const {
  const auto &mine = segments(), &theirs = collection.segments();
  if (mine.size() != theirs.size() + 1) return false;
  for (size_t i = 0; i < theirs.size(); ++i)
    if (mine[i] != theirs[i]) return false;
  return true;
}

void ResourcePath::appendEscaped(std::string& out, std::string_view segment) {
  size_t plain = 0;
  while (plain < segment.size() && segment[plain] != '%' && segment[plain] != '/') ++plain;
  if (plain == segment.size()) {
    out += segment;
    return;
  }
  out += segment.substr(0, plain);
  for (char c : segment.substr(plain)) {
    if (c == '%')
      out += "%25";
    else if (c == '/')
      out += "%2F";
    else
      out += c;
  }
}

std::string ResourcePath::escapeSegment(std::string_view segment) {
  std::string out;
  out.reserve(segment.size());
  appendEscaped(out, segment);
  return out;
}

std::string ResourcePath::canonical() const {
  const auto& segs = segments();
  size_t n = segs.size();
  for (auto& s : segs) n += s.size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < segs.size(); ++i) {
    if (i) out += '/';
    appendEscaped(out, segs[i]);
  }
  return out;
}

int ResourcePath::compare(const ResourcePath& o) const {
  const auto &a = segments(), &b = o.segments();
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int c = a[i].compare(b[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform::docdb
