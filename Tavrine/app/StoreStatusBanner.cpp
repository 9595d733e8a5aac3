/*
 * Turns a store status into banner wording and holds three replaceable callbacks for the whole
 * process: one that reports the status, one for retry and one for repair. A setter overwrites the
 * callback held before. Until one is set, the status reads as the default and a retry or repair
 * does nothing.
 */
#include "Tavrine/app/StoreStatusBanner.h"

namespace tavrine {

namespace {
// A static inside the function is built at the first call, so a setter finds it ready however
// early it runs.
std::function<StoreStatus()>& source() {
  static std::function<StoreStatus()> s;
  return s;
}
std::function<void()>& retryAction() {
  static std::function<void()> r;
  return r;
}
std::function<void()>& repairAction() {
  static std::function<void()> r;
  return r;
}
}  // namespace

std::optional<StoreBanner> storeBannerFor(const StoreStatus& status) {
  StoreBanner banner;
  banner.detail = status.detail;
  switch (status.kind) {
    // Leaves before the count is added below, so a refused count on its own raises no banner.
    case StoreStatus::Kind::ok: return std::nullopt;
    case StoreStatus::Kind::diskFull:
      banner.headline = "The disk is full: your changes are not being saved.";
      banner.advice = "Free some space on the disk, then choose Retry.";
      banner.offersRetry = true;
      break;
    case StoreStatus::Kind::writesLost:
      banner.headline = "Some changes made before Tavrine last stopped were lost.";
      banner.advice = "Check your most recent changes and make again what is missing.";
      break;
    case StoreStatus::Kind::cannotSave:
      banner.headline = "Your changes cannot be saved.";
      banner.advice = "Check the disk and the data folder named below, then choose Retry.";
      banner.offersRetry = true;
      break;
    case StoreStatus::Kind::damaged:
      banner.headline = "Part of your data cannot be read: a file of it is damaged.";
      banner.advice = "Choose Repair: Tavrine starts again, keeps a copy of the damaged data, saves what can "
                      "still be read and tells you what could not be saved.";
      banner.offersRepair = true;
      break;
  }
  // Added to whichever headline was chosen: a full disk with 3 refused writes ends in "not being
  // saved. 3 changes were not saved." Zero adds nothing.
  if (status.refusedWrites == 1)
    banner.headline += " 1 change was not saved.";
  else if (status.refusedWrites > 1)
    banner.headline += " " + std::to_string(status.refusedWrites) + " changes were not saved.";
  return banner;
}

void setStoreStatusSource(std::function<StoreStatus()> s) { source() = std::move(s); }

// The default status has kind ok, which storeBannerFor turns into no banner.
StoreStatus currentStoreStatus() { return source() ? source()() : StoreStatus{}; }

void setStoreRetryAction(std::function<void()> retry) { retryAction() = std::move(retry); }

void retryStore() {
  if (retryAction()) retryAction()();
}

void setStoreRepairAction(std::function<void()> repair) { repairAction() = std::move(repair); }

void repairDamagedStore() {
  if (repairAction()) repairAction()();
}

}  // namespace tavrine
