/*
 * Builds the date row of a filter panel, with filterDateText supplying its value, so an unset date
 * leaves the value empty and the row falls back on its placeholder.
 */
#include "Tavrine/modules/keyeditor/adapters/FilterPanelAdapter.h"

#include "Tavrine/shared/DateFormatting.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string filterDateText(const std::optional<platform::docdb::Timestamp>& date) {
  if (!date) return "";
  // Nanoseconds become a fraction of a second: 10 s and 500000000 ns give 10.5.
  return localizedString(static_cast<Date>(date->seconds()) + date->nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

DropdownViewModel filterDateRow(const std::optional<platform::docdb::Timestamp>& date) {
  DropdownViewModel row;
  row.placeholder = platform::strings::localized("title_select_date");
  row.value = filterDateText(date);
  row.dropdownIntent = DropdownIntent::selectDate;
  row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  row.clearButtonEnabled = true;
  return row;
}

}  // namespace tavrine
