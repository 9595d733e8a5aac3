/*
 * Compiles an expression on its first request and hands the same pattern object to later callers
 * with the same text and flags. The searches then fetch the calling thread's matcher for a
 * pattern, point it at the input and run it under the step limit. The map of patterns is shared
 * and guarded by a mutex, while the matchers are thread-local and need no lock.
 */
#include "Tavrine/translations/detection/RegexCache.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/sync/Mutex.h"

namespace tavrine::detail {
namespace {

// Either pattern is set or error says why compiling failed. Failures are stored too, so a bad
// expression is compiled once and later calls get the same message.
struct Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
  std::string error;
};

struct Cache {
  platform::Mutex mutex;
  // Flags are part of the key because they change what the same text compiles to. Entries are not
  // removed, which keeps the returned raw pointers valid and usable as keys of the matcher maps.
  std::map<std::pair<std::string, uint32_t>, Compiled, std::less<>> entries;
};

Cache& cache() {
  static Cache* instance = new Cache;  // never destroyed: thread matchers may outlive static destruction
  return *instance;
}

}  // namespace

const icu::RegexPattern* compiledPattern(std::string_view regex, uint32_t flags, std::string* error) {
  Cache& c = cache();
  platform::MutexLock lock(c.mutex);
  auto key = std::make_pair(std::string(regex), flags);
  auto it = c.entries.find(key);
  if (it == c.entries.end()) {
    Compiled compiled;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::UnicodeString source = fromUtf8(regex);
    compiled.pattern.reset(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status)) {
      compiled.pattern.reset();
      compiled.error = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
    }
    it = c.entries.emplace(std::move(key), std::move(compiled)).first;
  }
  if (!it->second.pattern && error) *error = it->second.error;
  return it->second.pattern.get();
}

icu::RegexMatcher* threadMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& input) {
  thread_local std::unordered_map<const icu::RegexPattern*, std::unique_ptr<icu::RegexMatcher>> matchers;
  auto& slot = matchers[&pattern];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(pattern.matcher(input, status));
    // The limit stays with the matcher across reset(input), so setting it once at creation is
    // enough.
    if (U_SUCCESS(status)) slot->setTimeLimit(kSearchTimeLimit, status);
    if (U_FAILURE(status)) slot.reset();
  } else {
    slot->reset(input);
  }
  return slot.get();
}

std::vector<std::pair<int32_t, int32_t>> findAllMatches(const icu::RegexPattern& pattern,
                                                        const icu::UnicodeString& input, bool* timedOut) {
  std::vector<std::pair<int32_t, int32_t>> matches;
  icu::RegexMatcher* matcher = threadMatcher(pattern, input);
  if (!matcher) return matches;
  UErrorCode status = U_ZERO_ERROR;
  // Running out of time ends the loop with a failed status; the pairs gathered until then are
  // still returned.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) break;
    matches.emplace_back(start, end);
  }
  if (timedOut) *timedOut = status == U_REGEX_TIME_OUT;
  return matches;
}

bool findFirstMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& input, icu::UnicodeString* found) {
  icu::RegexMatcher* matcher = threadMatcher(pattern, input);
  if (!matcher) return false;
  UErrorCode status = U_ZERO_ERROR;
  // Running out of time gives false here, the same as finding nothing.
  if (!matcher->find(status) || U_FAILURE(status)) return false;
  const int32_t start = matcher->start(status);
  const int32_t end = matcher->end(status);
  if (U_FAILURE(status)) return false;
  if (found) found->setTo(input, start, end - start);
  return true;
}

}  // namespace tavrine::detail

