#include "Tavrine/shared/InternedText.h"

#include <array>
#include <mutex>
#include <ostream>
#include <unordered_set>
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

const std::string* pooled(std::string_view text) {
  // The texts a thread met last: a load sets the same few user ids again and
  // again, so most look-ups end here, without the lock.
  thread_local std::array<const std::string*, 4> recent{};
  thread_local std::size_t next = 0;
  for (const auto* entry : recent) {
    if (entry && *entry == text) return entry;
  }
  static platform::Mutex mutex;
  // Never freed: entries are referred to from values that outlive statics.
  static auto* pool = new std::unordered_set<std::string, TextHash, std::equal_to<>>();
  const std::string* entry;
  {
    platform::MutexLock lock(mutex);
    auto found = pool->find(text);
    entry = found != pool->end() ? &*found : &*pool->emplace(text).first;
  }
  recent[next++ % recent.size()] = entry;
  return entry;
}

}  // namespace

InternedText::InternedText() {
  static const std::string* const empty = pooled({});
  text_ = empty;
}

InternedText::InternedText(std::string_view text) : text_(pooled(text)) {}

std::ostream& operator<<(std::ostream& out, const InternedText& text) { return out << text.str(); }

}  // namespace tavrine
