#pragma once
// What a sheet is presented from when the screen that asks is a plain widget:
// a controller without a screen of its own whose view sits, hidden, in that
// widget's window. GUI thread.

#include <QPointer>
#include <QWidget>

#include "platform/ui/ViewController.h"

namespace tavrine {

class SheetAnchor : public platform::ui::ViewController {
 public:
  static constexpr const char* kObjectName = "tavrine.sheetAnchor";
  explicit SheetAnchor(QWidget& host) : host_(&host) {}

 protected:
  void loadView() override {
    auto* spot = new QWidget(host_);
    // Found by name where the window looks for the sheets over it.
    spot->setObjectName(QLatin1String(kObjectName));
    spot->hide();
    setView(spot);
  }

 private:
  QPointer<QWidget> host_;
};

}  // namespace tavrine
