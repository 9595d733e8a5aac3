#include "Tavrine/modules/heldchanges/screens/HeldChangesWindowView.h"

#include <QPointer>
#include <string>
#include <utility>

#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

class HeldChangesWindowView final : public HeldChangesView {
 public:
  explicit HeldChangesWindowView(std::shared_ptr<HeldChangesAdapter> adapter) : adapter_(std::move(adapter)) {}

  void show() override {
    // On the main window the user works in, not over a discussion window or a dialog that may close first.
    // Kept when closed, to be shown again: one deleted later could be shown meanwhile and go under its user.
    if (!window_) window_ = new HeldChangesWindow(adapter_, platform::ui::BannerPresenter::hostWindow());
    window_->refreshSoon();
    if (!window_->isVisible()) {
      window_->show();
      window_->raise();
      window_->activateWindow();
    }
  }
  void refresh() override {
    if (window_) window_->refreshSoon();
  }
  bool shown() const override { return window_ && window_->isVisible(); }
  void close() override {
    if (window_) window_->close();
  }
  void tell(const std::string& title, const std::string& body) override {
    platform::ui::BannerCard card;
    card.title = title;
    card.body = body;
    card.symbolName = "info.circle";
    platform::ui::BannerPresenter::show(card, 12, platform::ui::BannerPresenter::hostWindow());
  }

 private:
  const std::shared_ptr<HeldChangesAdapter> adapter_;
  QPointer<HeldChangesWindow> window_;
};

}  // namespace

std::unique_ptr<HeldChangesView> makeHeldChangesWindowView(std::shared_ptr<HeldChangesAdapter> adapter) {
  return std::make_unique<HeldChangesWindowView>(std::move(adapter));
}

}  // namespace tavrine
