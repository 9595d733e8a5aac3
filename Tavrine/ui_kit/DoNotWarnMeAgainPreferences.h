#pragma once
// The set of warnings the user chose not to see again, kept in the user defaults under
// "io.tavrine.desk.user_preferences.doNotWarnMeAgain" as a property list of raw texts.
// Read and written on the serial user-settings queue: a question asked after a write
// on that queue sees the write.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Tavrine/shared/coded/DoNotWarnMeAgain.h"
#include "Tavrine/ui_kit/DoNotWarnMeAlertPayload.h"

namespace platform::prefs {
class UserDefaults;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class DoNotWarnMeAgainPreferences : public std::enable_shared_from_this<DoNotWarnMeAgainPreferences> {
 public:
  static constexpr const char* doNotWarnMeAgainKey = "io.tavrine.desk.user_preferences.doNotWarnMeAgain";
  DoNotWarnMeAgainPreferences(std::shared_ptr<platform::prefs::UserDefaults> defaults,
                              std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue);

  // Queued on the user-settings queue.
  void saveDoNotWarnMeAgain(DoNotWarnMeAgain warning);
  // Runs on the user-settings queue (synchronously from other threads).
  bool hasDoNotWarnMeAgain(DoNotWarnMeAgain warning) const;
  // The producer's decision: none when suppressed, else the payload whose handler records
  // the suppression.
  std::optional<DoNotWarnMeAlertPayload> payloadIfNotSuppressed(DoNotWarnMeAgain warning, std::string title,
                                                                std::string message,
                                                                std::optional<std::string> learnMoreUrl = {});
  const std::shared_ptr<platform::rx::DispatchQueue>& queue() const { return queue_; }

 private:
  std::optional<std::set<DoNotWarnMeAgain>> stored() const;
  std::shared_ptr<platform::prefs::UserDefaults> defaults_;
  std::shared_ptr<platform::rx::DispatchQueue> queue_;
};

}  // namespace tavrine
