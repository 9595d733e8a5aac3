#pragma once
// Every JSON text in the tree is read through these, so that the parser's
// templates are compiled once, in ParseJson.cpp, rather than in each file.

#include <iosfwd>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Throws nlohmann::json::parse_error when the text is no JSON.
nlohmann::json parseJson(std::string_view text);
nlohmann::json parseJson(std::istream& in);
// A discarded value (is_discarded()) when the text is no JSON.
nlohmann::json parseJsonOrDiscarded(std::string_view text);
nlohmann::json parseJsonOrDiscarded(std::istream& in);

}  // namespace platform
