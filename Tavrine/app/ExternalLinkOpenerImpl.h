#pragma once
// Opens a web address outside the program (the desktop's browser), and the
// plug-in's handle of the window a screen sits in. GUI thread only.

#include <string>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"

namespace platform::ui {
class Window;
}

namespace tavrine {

class ExternalLinkOpenerImpl final : public ExternalLinkOpener {
 public:
  // Only web and mail addresses leave the program.
  static bool canOpenUrl(const std::string& url);
  void open(const std::string& url) override;
};

// The native window behind a window, as the plug-in's entry points take it;
// null for no window.
void* hostWindowOfUIWindow(platform::ui::Window* window);

}  // namespace tavrine
