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

ResourcePath::ResourcePath(std::vector<std::string> segments) : segments_(std::move(segments)) {
  for (const auto& s : segments_) validateSegment(s);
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
  ResourcePath p;
  // One allocation: queries make a path like this for every document.
  p.segments_.reserve(segments_.size() + 1);
  p.segments_.insert(p.segments_.end(), segments_.begin(), segments_.end());
  p.segments_.push_back(std::move(segment));
  return p;
}

ResourcePath ResourcePath::parent() const {
  ResourcePath p = *this;
  if (!p.segments_.empty()) p.segments_.pop_back();
  return p;
}

bool ResourcePath::isChildOf(const ResourcePath& collection) const {
  if (segments_.size() != collection.segments_.size() + 1) return false;
  for (size_t i = 0; i < collection.segments_.size(); ++i)
    if (segments_[i] != collection.segments_[i]) return false;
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
  size_t n = segments_.size();
  for (auto& s : segments_) n += s.size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (i) out += '/';
    appendEscaped(out, segments_[i]);
  }
  return out;
}

int ResourcePath::compare(const ResourcePath& o) const {
  size_t n = std::min(segments_.size(), o.segments_.size());
  for (size_t i = 0; i < n; ++i) {
    int c = segments_[i].compare(o.segments_[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (segments_.size() == o.segments_.size()) return 0;
  return segments_.size() < o.segments_.size() ? -1 : 1;
}

}  // namespace platform::docdb
