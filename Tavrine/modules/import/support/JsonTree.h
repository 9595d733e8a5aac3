#pragma once
// Reading a JSON document into nlohmann's tree without its lexer, which
// takes a call and a copy per character: strings without escapes are cut
// from the bytes at once. The tree and what is refused are the same as
// `nlohmann::json::parse(bytes, nullptr, false)` gives: strict RFC 8259,
// well-formed UTF-8 in strings, a leading UTF-8 byte-order mark skipped, a
// NUL byte after the value ending the input, the last of twice-given names.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace tavrine {

// The document, or a discarded value when the bytes are no JSON or nest
// deeper than `maxDepth` arrays and objects.
nlohmann::json readJsonTree(std::string_view bytes, std::size_t maxDepth = 512);

}  // namespace tavrine
