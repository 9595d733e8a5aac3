/*
 * Packs a request to open the filter editor into a user activity and unpacks it again, and holds
 * the shared relay for filters created in memory. The two functions must agree on the entry names
 * and value types.
 */
#include "Tavrine/filters/activity/FilterEditorActivity.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Tavrine/filters/FilterCoding.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

FilterEditorRequest filterEditorRequestOf(const UserActivity& activity) {
  FilterEditorRequest request;
  const auto& info = activity.userInfo;
  if (auto it = info.find("filterToEdit"); it != info.end()) {
    const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&it->second);
    try {
      // Thrown to reach the handler below, so an entry of the wrong type and bytes that do not
      // parse end alike: flagged unreadable, with no filter to edit.
      if (!bytes) throw std::invalid_argument("no data");
      FilterViewModel filter;
      fromJson(platform::parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())), filter);
      request.filterToEdit = std::move(filter);
    } catch (const std::exception&) {
      request.unreadableFilter = true;
    }
  }
  if (auto it = info.find("inMemoryFilter"); it != info.end()) {
    if (const auto* flag = std::get_if<bool>(&it->second)) request.inMemoryFilter = *flag;
    // A number is accepted as well: 0 means false, anything else true.
    if (const auto* number = std::get_if<double>(&it->second)) request.inMemoryFilter = *number != 0;
  }
  // An unknown text becomes createEntity; a missing or non-text entry leaves the request's
  // default.
  if (auto it = info.find("workflow"); it != info.end())
    if (const auto* raw = std::get_if<std::string>(&it->second))
      request.workflow = fromRaw<ViewWorkflow>(*raw).value_or(ViewWorkflow::createEntity);
  return request;
}

UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow) {
  UserActivity activity{std::string(toRaw(SceneActivityType::createFilter)), {}};
  if (filterToEdit) {
    const std::string json = toJson(*filterToEdit).dump();
    activity.userInfo["filterToEdit"] = std::vector<std::uint8_t>(json.begin(), json.end());
  }
  activity.userInfo["inMemoryFilter"] = inMemoryFilter;
  activity.userInfo["workflow"] = std::string(toRaw(workflow));
  return activity;
}

const platform::rx::PublishRelay<EntityPayload>& inMemoryFilterCreated() {
  // Built on the first call and shared by all callers, so senders and listeners meet on one relay.
  static const platform::rx::PublishRelay<EntityPayload> relay;
  return relay;
}

}  // namespace tavrine
