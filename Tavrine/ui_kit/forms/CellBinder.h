#pragma once
// What a form adapter knows of its cells: nothing. The form names its rows; the
// screen that shows them installs its table of bindings (CellKinds.h) before the
// list asks for a cell, and the form's configureCell runs that table, so the form
// stays free of widgets. GUI thread: installed and run there.

#include <functional>
#include <utility>

#include "Tavrine/ui_kit/forms/FormSupport.h"
#include "platform/ui/AnyHashable.h"

namespace platform::ui {
class CollectionViewCell;
}

namespace tavrine {

class CellBinder {
 public:
  using Bind = std::function<void(platform::ui::CollectionViewCell&, const platform::ui::AnyHashable&)>;

  void install(Bind bind) { bind_ = std::move(bind); }
  bool installed() const { return static_cast<bool>(bind_); }

  // A cell asked for before the screen installed its bindings is a fault: it would stay empty.
  void operator()(platform::ui::CollectionViewCell& cell, const platform::ui::AnyHashable& item) const {
    if (!bind_) return reportUnboundCell();
    bind_(cell, item);
  }

 private:
  Bind bind_;
};

}  // namespace tavrine
