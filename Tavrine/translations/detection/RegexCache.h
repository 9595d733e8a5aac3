#pragma once
// Internal to the detectors: expressions compiled once per process and shared
// by every thread (a compiled pattern is immutable), and the matchers that run
// them, one per thread and pattern. Safe for concurrent use.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/regex.h>

namespace tavrine::detail {

// The compiled expression, or nullptr with the engine's error text in `error`.
const icu::RegexPattern* compiledPattern(std::string_view regex, uint32_t flags, std::string* error);

// Steps of the engine one search may take. Some fixed expressions backtrack
// quadratically on long runs (e.g. thousands of "{" for the ICU kinds); far
// beyond any real value, but a search must never hang the program.
constexpr int32_t kSearchTimeLimit = 1000;

// This thread's matcher of `pattern`, reset to `input`, with the search time
// limit (nullptr when the engine cannot make one). Do not nest two uses of the
// same pattern: collect the matches of one before searching with another.
icu::RegexMatcher* threadMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& input);

// Every non-overlapping match of `pattern` in `input`, as UTF-16 [start, end);
// those found before the time limit when `timedOut` is set.
std::vector<std::pair<int32_t, int32_t>> findAllMatches(const icu::RegexPattern& pattern,
                                                        const icu::UnicodeString& input, bool* timedOut = nullptr);

// The first match of `pattern` in `input`, or nothing.
bool findFirstMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& input, icu::UnicodeString* found);

}  // namespace tavrine::detail
