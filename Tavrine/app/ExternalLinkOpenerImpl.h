#pragma once
// Opens a web address outside the program (the desktop's browser), and the
// plug-in's handle of the window a screen sits in. GUI thread only.

#include <string>

#include <QString>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"

namespace platform::ui {
class Window;
}

namespace tavrine {

class ExternalLinkOpenerImpl final : public ExternalLinkOpener {
 public:
  // Only web and mail addresses leave the program.
  static bool canOpenUrl(const std::string& url);
  // Hands the address to the desktop; when the desktop cannot open it (no
  // browser, no launcher), a message says so and offers the address to copy.
  void open(const std::string& url) override;
  // As open, waiting for the desktop's answer (the program ends right after).
  static void openAndWait(const std::string& url);
  // The desktop's launcher of addresses ("xdg-open"); tests put another.
  static std::string& launcher();
};

// The message about an address the desktop could not open, with its Copy button.
void offerAddressToCopy(const QString& address, bool modal);

// The native window behind a window, as the plug-in's entry points take it;
// null for no window.
void* hostWindowOfUIWindow(platform::ui::Window* window);

}  // namespace tavrine
