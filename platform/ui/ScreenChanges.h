#pragma once
// A hook told after any screen has appeared, disappeared or changed its title,
// so a window can follow the screens it shows. One observer; GUI thread only.

#include <functional>

namespace platform::ui {

class ViewController;

void setScreenChangeObserver(std::function<void(ViewController&)> observer);

}  // namespace platform::ui
