#include "platform/json/ParseJson.h"

#include <istream>

namespace platform {

nlohmann::json parseJson(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::json parseJson(std::istream& in) { return nlohmann::json::parse(in); }

nlohmann::json parseJsonOrDiscarded(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

nlohmann::json parseJsonOrDiscarded(std::istream& in) { return nlohmann::json::parse(in, nullptr, false); }

}  // namespace platform
