#pragma once
// The program's launch steps and the Window menu's command. The push
// notification handler joins the launch when the notification subsystem
// lands. GUI thread only.

namespace tavrine {

class AppDelegate {
 public:
  // Logs "app_start", routes the main window's configuration to new main
  // windows and prints the user's document folder.
  static void didFinishLaunching();
  // Opens a main window only when none is open; otherwise says so.
  static void startTavrineIfNecessary();
};

}  // namespace tavrine
