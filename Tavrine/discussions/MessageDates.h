#pragma once
// The two date texts every discussion message shows: relative to now ("2
// hours ago") and short with relative day names ("Today, 14:05"), in the
// user's locale and time zone.

#include <string>

#include "platform/docdb/Timestamp.h"

namespace tavrine {

std::string relativeCreationDateText(platform::docdb::Timestamp date);
std::string shortDeliveryDateText(platform::docdb::Timestamp date);

}  // namespace tavrine
