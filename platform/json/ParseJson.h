#pragma once
// Every JSON text in the tree is read through these, so that the parser's
// templates are compiled once, in ParseJson.cpp, rather than in each file.
//
// The library parses without recursion, but copies, prints and compares a
// value by recursion: a text nested a hundred thousand arrays deep parses
// and then overflows the stack at its first copy. Texts nested deeper than
// `maxDepth` arrays and objects are therefore no JSON here; a reader that
// walks any depth without recursion may pass kAnyJsonDepth.

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr std::size_t kMaxJsonDepth = 512;
inline constexpr std::size_t kAnyJsonDepth = std::numeric_limits<std::size_t>::max();

// Throws nlohmann::json::parse_error when the text is no JSON.
nlohmann::json parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);
nlohmann::json parseJson(std::istream& in, std::size_t maxDepth = kMaxJsonDepth);
// A discarded value (is_discarded()) when the text is no JSON.
nlohmann::json parseJsonOrDiscarded(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);
nlohmann::json parseJsonOrDiscarded(std::istream& in, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace platform
