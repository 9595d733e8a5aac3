// Short card messages (toasts and banners) shown for a while over a view or at the top
// of the active window. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace platform::ui {

struct BannerCard {
  std::string title;
  std::string body;
  std::string symbolName;
  bool titleHidden = false;
  bool buttonHidden = true;
  std::string buttonTitle;
  std::function<void()> buttonAction;  // what the button does (the card stays)
  // 0xRRGGBB; unset, the palette's base and text, so a dark desktop theme gets a dark card.
  std::optional<unsigned> background;
  std::optional<unsigned> foreground;
  int cornerRadius = 18;
  int margin = 20;   // space around the card's content
  bool dropShadow = true;
};

class BannerPresenter {
 public:
  // Shows the card in `container` (the active window when null) for `seconds`.
  // Returns the card widget, which deletes itself when it goes.
  static QWidget* show(const BannerCard& card, double seconds, QWidget* container = nullptr);
  // The card on screen, if any.
  static QWidget* current();
  // The program's main window a notice belongs on: the one the user works in
  // (that of the active dialog, sheet or other window too), else any shown
  // main window, else any shown window; null before the program shows one.
  static QWidget* hostWindow();
};

}  // namespace platform::ui
