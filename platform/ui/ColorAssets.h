// Named colours of the program's asset catalogue ("color_primary_blue", ...), as
// 0xRRGGBB. Qt-free; register at start-up, look up anywhere. Thread-safe.
#pragma once

#include <optional>
#include <string>

namespace platform::ui {

constexpr unsigned kSystemBlue = 0x007aff;
constexpr unsigned kSystemDarkGray = 0x545454;

void registerColor(const std::string& name, unsigned rgb);
std::optional<unsigned> namedColor(const std::string& name);
inline unsigned namedColorOr(const std::string& name, unsigned fallback) { return namedColor(name).value_or(fallback); }

}  // namespace platform::ui
