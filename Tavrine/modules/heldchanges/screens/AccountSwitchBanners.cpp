#include "Tavrine/modules/heldchanges/screens/AccountSwitchBanners.h"

#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

// Set on the thread that switches the database's account, while it does.
thread_local bool switchingAccount = false;

}  // namespace

void AccountSwitchBanners::heard(const platform::docdb::HeldWriteConflict&) {
  if (switchingAccount) return;
  ++answered_;
  platform::rx::MainScheduler::instance()->schedule([self = shared_from_this()] {
    if (self->sendingNotice_) self->sendingNotice_->deleteLater();
  });
}

void AccountSwitchBanners::tell(const HeldWritesNotice& notice, std::optional<size_t> sendingSince) {
  platform::rx::MainScheduler::instance()->schedule([notice, sendingSince, self = shared_from_this()] {
    // One already asked about is in the window: it is not being sent.
    if (sendingSince && self->answered_.load() > *sendingSince) return;
    platform::ui::BannerCard card;
    card.title = notice.title;
    card.body = notice.body;
    card.symbolName = "info.circle";
    QWidget* shown = platform::ui::BannerPresenter::show(card, 12);
    if (sendingSince) self->sendingNotice_ = shown;
  });
}

void AccountSwitchBanners::switchAccount(const std::shared_ptr<platform::docdb::Database>& db, const std::string& uid,
                                         bool signedIn) {
  const std::string before = db->account();
  // Counted from before the switch: the backend may answer what it sends on before it returns.
  const size_t answeredBefore = answered_.load();
  switchingAccount = true;
  auto turn = db->setAccount(uid);
  switchingAccount = false;
  turn = switchAsTold(*db, before, uid, signedIn, turn);
  if (auto notice = heldWritesNotice(turn, signedIn))
    tell(*notice, saysSending(turn, signedIn) ? std::optional<size_t>(answeredBefore) : std::nullopt);
  // Those sent on may meet newer ones at the backend: once all are through, the notice says which wait for an answer.
  if (signedIn && turn.resumed > 0) {
    const size_t count = turn.resumed;
    std::weak_ptr<platform::docdb::Database> weak = db;
    db->waitForPendingWrites([weak, self = shared_from_this(), answeredBefore, count, uid](const platform::docdb::Status&) {
      auto db = weak.lock();
      if (!db || db->account() != uid) return;
      if (auto notice = resumedWritesNotice(count, self->answered_.load() - answeredBefore)) self->tell(*notice, std::nullopt);
    });
  }
}

}  // namespace tavrine
