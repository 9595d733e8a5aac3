/*
 * Turns path text into checked segments and back, and compares paths. A path points to a shared,
 * unchanging block in one of two forms: flat, with all its own segments, or a flat parent plus one
 * last segment; the empty path has no block. appending() and parent() keep that chain one link
 * deep, and comparison and text output read through segment(), which hides the form. New segments
 * pass validateSegment() before they enter a block.
 */
#include "platform/docdb/ResourcePath.h"

#include <algorithm>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb {

void ResourcePath::validateSegment(std::string_view segment) {
  if (segment.empty())
    throw DocdbError(ErrorCode::InvalidArgument, "empty path segment or document id");
  // Counted in bytes, not characters: 750 "ü" at two bytes each just fit, 751 make 1502 and are
  // refused.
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

ResourcePath::Rep::~Rep() { delete whole.load(std::memory_order_relaxed); }

ResourcePath::ResourcePath(std::vector<std::string> segments) {
  for (const auto& s : segments) validateSegment(s);
  // Without segments rep_ stays null, which size() reads as 0; the empty path has no other form.
  if (segments.empty()) return;
  auto rep = std::make_shared<Rep>();
  rep->size = segments.size();
  rep->segments = std::move(segments);
  rep_ = std::move(rep);
}

const std::vector<std::string>& ResourcePath::segments() const {
  if (!rep_) return noSegments();
  if (!rep_->parent) return rep_->segments;
  if (const auto* whole = rep_->whole.load(std::memory_order_acquire)) return *whole;
  // Made once, by whichever thread asks first; the others take that one.
  const auto& above = rep_->parent->segments;
  auto made = std::make_unique<std::vector<std::string>>();
  made->reserve(rep_->size);
  made->insert(made->end(), above.begin(), above.end());
  made->push_back(rep_->last);
  const std::vector<std::string>* expected = nullptr;
  // A thread that loses the race finds the winner's vector in `expected`, and `made` frees its
  // own. The reference returned is good for as long as the block lives.
  if (rep_->whole.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
  return *expected;
}

const std::string& ResourcePath::segment(size_t index) const {
  if (rep_->parent) return index + 1 == rep_->size ? rep_->last : rep_->parent->segments[index];
  return rep_->segments[index];
}

std::string ResourcePath::unescapeSegment(std::string_view s) {
  if (s.find('%') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // One pass, so an unescaped "%" is never read again: "a%252Fb" gives "a%2Fb", not "a/b". A "%"
    // that starts neither escape, or has fewer than two characters after it, stays as it is.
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
    // For "a/" the second round starts at 2, the end of the text, so `raw` is empty and the path
    // is refused.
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
  auto rep = std::make_shared<Rep>();
  rep->size = size() + 1;
  // Only a flat block may become a parent, because segments() and segment() read parent->segments
  // directly and would miss the `last` of a block in between.
  if (rep_ && !rep_->parent) {
    // Below a path that holds its own segments: those are shared.
    rep->parent = rep_;
    rep->last = std::move(segment);
  } else {
    rep->segments.reserve(rep->size);
    for (size_t i = 0; i < size(); ++i) rep->segments.push_back(this->segment(i));
    rep->segments.push_back(std::move(segment));
  }
  ResourcePath p;
  p.rep_ = std::move(rep);
  return p;
}

ResourcePath ResourcePath::parent() const {
  ResourcePath p;
  if (size() < 2) return p;
  // The parent's block is handed out as it is, so siblings' parents share one block and nothing is
  // copied.
  if (rep_->parent) {
    p.rep_ = rep_->parent;
    return p;
  }
  auto rep = std::make_shared<Rep>();
  rep->size = size() - 1;
  rep->segments.assign(rep_->segments.begin(), rep_->segments.end() - 1);
  p.rep_ = std::move(rep);
  return p;
}

bool ResourcePath::isChildOf(const ResourcePath& collection) const {
  if (size() != collection.size() + 1) return false;
  // The same block settles it at once. Different blocks can still hold equal segments, so a
  // mismatch here only leads on to the loop.
  if (rep_->parent && rep_->parent == collection.rep_) return true;
  for (size_t i = 0; i < collection.size(); ++i)
    if (segment(i) != collection.segment(i)) return false;
  return true;
}

void ResourcePath::appendEscaped(std::string& out, std::string_view segment) {
  // Text without "%" or "/" is appended in one piece. For "100%/x" the scan stops at 3: "100" goes
  // in whole, then "%25", "%2F" and "x".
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
  const size_t count = size();
  size_t n = count;
  for (size_t i = 0; i < count; ++i) n += segment(i).size();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    appendEscaped(out, segment(i));
  }
  return out;
}

int ResourcePath::compare(const ResourcePath& o) const {
  const size_t a = size(), b = o.size();
  const size_t n = std::min(a, b);
  // Paths with the same parent block have equal sizes and can differ only in the last segment.
  // With "c/a" and "c/b" made from one "c", n is 2 and the loop starts at 1.
  const bool sameParent = n > 0 && rep_->parent && rep_->parent == o.rep_->parent;
  for (size_t i = sameParent ? n - 1 : 0; i < n; ++i) {
    int c = segment(i).compare(o.segment(i));
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

}  // namespace platform::docdb
