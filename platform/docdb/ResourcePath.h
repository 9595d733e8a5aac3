#pragma once
// A path of collection and document segments: collections at odd depth
// (1, 3, ...), documents at even depth. Each segment is any non-empty text of
// up to 1,500 bytes, "/" included; it never splits. In the text form
// (canonical()) each segment is escaped ("%" as "%25", "/" as "%2F") and the
// segments are joined with "/"; parse() reverses that, so parse(canonical())
// is the same path. Empty segments are refused with DocdbError(InvalidArgument).

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::docdb {

class ResourcePath {
 public:
  static constexpr size_t kMaxSegmentBytes = 1500;

  ResourcePath() = default;
  explicit ResourcePath(std::vector<std::string> segments);  // validates each
  // Splits on "/" and unescapes "%2F" and "%25"; refuses an empty segment
  // (so also a leading, trailing or doubled "/").
  static ResourcePath parse(std::string_view text);

  ResourcePath appending(std::string segment) const;  // validates the segment
  ResourcePath parent() const;                        // empty for a one-segment path
  const std::vector<std::string>& segments() const;
  size_t size() const { return rep_ ? rep_->size : 0; }
  bool empty() const { return size() == 0; }
  bool isDocument() const { return !empty() && size() % 2 == 0; }
  bool isCollection() const { return size() % 2 == 1; }
  const std::string& lastSegment() const { return rep_->parent ? rep_->last : rep_->segments.back(); }
  // The segment at `index` (below size()).
  const std::string& segment(size_t index) const;
  // True when this path is directly inside `collection` (one more segment).
  bool isChildOf(const ResourcePath& collection) const;

  std::string canonical() const;
  static std::string escapeSegment(std::string_view segment);
  static void appendEscaped(std::string& out, std::string_view segment);
  static std::string unescapeSegment(std::string_view escaped);
  // Throws DocdbError(InvalidArgument) for an empty or too long segment.
  static void validateSegment(std::string_view segment);

  bool operator==(const ResourcePath& o) const { return rep_ == o.rep_ || compare(o) == 0; }
  // Segment by segment, each by bytes; a shorter prefix first.
  bool operator<(const ResourcePath& o) const { return compare(o) < 0; }
  int compare(const ResourcePath& o) const;

 private:
  // Never changed once made, so copies share it: every snapshot of a document
  // holds its path, and a listener's snapshots are made for each change. A
  // path made by appending to another holds that one and its own last
  // segment, not copies of the others: a writer of many documents of one
  // collection makes one small block a document. Its segments as a vector
  // are made the first time they are asked for.
  struct Rep {
    size_t size = 0;
    std::vector<std::string> segments;  // without a parent: all of them
    std::shared_ptr<const Rep> parent;  // with one: its segments, then `last`
    std::string last;
    mutable std::atomic<const std::vector<std::string>*> whole{nullptr};
    Rep() = default;
    Rep(const Rep&) = delete;
    Rep& operator=(const Rep&) = delete;
    ~Rep();
  };
  static const std::vector<std::string>& noSegments();
  std::shared_ptr<const Rep> rep_;
};

}  // namespace platform::docdb
