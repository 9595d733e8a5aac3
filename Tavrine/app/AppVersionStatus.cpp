/*
 * Turns each value of the version flag into the view model that the footer displays. A value has
 * to be an array of JSON objects; the first entry whose id matches the platform constant gives the
 * latest and minimum versions, and the bundle loader gives the installed one. Each version string
 * is packed into one integer, so choosing a status takes a few ordered comparisons. A value that
 * yields no view model is logged and produces no emission.
 */
#include "Tavrine/app/AppVersionStatus.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string AppVersionViewModel::versionText() const {
  // Only the up-to-date status adds a suffix here; the view expresses the other three through its
  // button.
  std::string text = platform::strings::localizedFormat("version_info", {installed});
  if (upgradeStatus == AppUpgradeStatus::upToDate) text += "   " + platform::strings::localized("app_uptodate");
  return text;
}

namespace {

// Stands for an entry without an id, as every other placeholder document does.
constexpr std::string_view kPlaceholderDocumentId = "AAAAAAAAAAAAAAAAAAAA";  // 20 characters

// Packs the first three parts into one integer that sorts like the version: "1.2.3" becomes 1 *
// 10^12 + 2 * 10^6 + 3 = 1000002000003. The order matches a part-by-part comparison while minor
// and patch stay below 1,000,000.
std::optional<std::int64_t> versionNumber(const std::string& text) {
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  while (true) {
    auto dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (parts.size() < 3) return std::nullopt;
  std::int64_t n[3];
  for (int i = 0; i < 3; ++i) {
    std::string_view p = parts[i];
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    if (p.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n[i]);
    // The end check rejects trailing text: "3-beta" parses as 3 but stops at the dash.
    if (ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
  }
  constexpr std::int64_t kMajor = 1'000'000'000'000, kMinor = 1'000'000;
  // A part too large for the combined number cannot be compared.
  if (n[0] > INT64_MAX / kMajor || n[0] < INT64_MIN / kMajor || n[1] > INT64_MAX / kMinor ||
      n[1] < INT64_MIN / kMinor)
    return std::nullopt;
  std::int64_t sum = 0;
  // The limits above keep both products in range, yet their sum can still overflow, which would be
  // undefined for plain signed addition.
  if (__builtin_add_overflow(n[0] * kMajor, n[1] * kMinor, &sum) || __builtin_add_overflow(sum, n[2], &sum))
    return std::nullopt;
  return sum;
}

AppVersion versionFrom(const nlohmann::json& entry) {
  AppVersion v;
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // Missing or non-string fields don't reject the entry: the id falls back to the placeholder, and
  // the versions keep the "1.0.0" defaults of the struct.
  v.id = text("id").value_or(std::string(kPlaceholderDocumentId));
  if (auto latest = text("latest")) v.latest = *latest;
  if (auto minimum = text("minAcceptable")) v.minAcceptable = *minimum;
  return v;
}

}  // namespace

std::optional<AppUpgradeStatus> appUpgradeStatusFromRaw(int raw) {
  // The bounds mirror the enumerators 0 to 3 and must move with them.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<AppUpgradeStatus>(raw);
}

AppUpgradeStatus upgradeStatus(const std::optional<std::string>& installed, const std::string& latest,
                               const std::string& minimum) {
  if (!installed) return AppUpgradeStatus::cannotBeDetermined;
  auto i = versionNumber(*installed), l = versionNumber(latest), m = versionNumber(minimum);
  if (!i || !l || !m || *l < *m) return AppUpgradeStatus::cannotBeDetermined;
  // The minimum is tested before the latest, because a version below the minimum is below the
  // latest too. With latest 1.4.0 and minimum 1.0.0, an installed 0.9.0 requires an upgrade and
  // 1.2.3 merely has one available.
  if (*i < *m) return AppUpgradeStatus::upgradeRequired;
  if (*i < *l) return AppUpgradeStatus::upgradeAvailable;
  return AppUpgradeStatus::upToDate;
}

AppVersionStatusImpl::AppVersionStatusImpl(std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                                           platform::rx::SchedulerPtr genericScheduler,
                                           platform::rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<AppBundleLoader> bundleLoader,
                                           std::shared_ptr<TavrineLogger> tavrineLogger)
    : featureFlagProvider(std::move(featureFlagProvider)),
      genericScheduler(std::move(genericScheduler)),
      networkScheduler(std::move(networkScheduler)),
      bundleLoader(std::move(bundleLoader)),
      tavrineLogger(std::move(tavrineLogger)) {}

platform::rx::Observable<std::optional<AppVersionViewModel>> AppVersionStatusImpl::upgradeStatus() {
  // The lambda holds its own shared pointers instead of this, so a subscription can outlive this
  // object.
  auto loader = bundleLoader;
  auto logger = tavrineLogger;
  return featureFlagProvider->observeValue(FeatureFlag::minAppVersion)
      .compactMap([loader, logger](const FeatureFlagValue& value) -> std::optional<std::optional<AppVersionViewModel>> {
        // The bare nullopt becomes an empty outer optional, which compactMap drops.
        auto fail = [&](const std::string& context) {
          if (logger) logger->logEvent(LogEvent::minAppVersionCouldNotBeDetermined, nullptr, context, TAVRINE_HERE);
          return std::nullopt;
        };
        const auto* json = std::get_if<std::shared_ptr<const nlohmann::json>>(&value);
        bool shaped = json && *json && (*json)->is_array();
        if (shaped) {
          for (const auto& entry : **json) shaped = shaped && entry.is_object();
        }
        if (!shaped) return fail("version info cannot be cast to an array of dictionaries");
        std::optional<AppVersion> mine;
        for (const auto& entry : **json) {
          auto v = versionFrom(entry);
          if (v.id == kVersionPlatformId) {
            mine = v;
            break;
          }
        }
        if (!mine) return fail("there is no min version info for this platform: " + std::string(kVersionPlatformId));
        auto installed = loader ? loader->shortVersion() : std::nullopt;
        AppVersionViewModel vm;
        vm.id = mine->id;
        vm.latest = mine->latest;
        vm.minAcceptable = mine->minAcceptable;
        vm.installed = installed.value_or(platform::strings::localized("not_available"));
        // The qualifier is needed because the member function of the same name hides the free one.
        // It receives the optional, not the display text, so a missing version gives
        // cannotBeDetermined.
        vm.upgradeStatus = tavrine::upgradeStatus(installed, mine->latest, mine->minAcceptable);
        vm.appStoreLink = downloadsPageUrl();
        return std::optional<AppVersionViewModel>(vm);
      })
      .observeOn(networkScheduler);
}

}  // namespace tavrine
