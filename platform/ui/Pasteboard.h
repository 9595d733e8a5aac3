// The general pasteboard (the desktop clipboard). GUI thread only; Qt-free header.
#pragma once

#include <optional>
#include <string>

namespace platform::ui {

class Pasteboard {
 public:
  static void setString(const std::string& text);
  static std::optional<std::string> string();
  static bool hasString();
};

}  // namespace platform::ui
