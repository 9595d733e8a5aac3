#pragma once
// Values the process itself supplies for deployment settings (the embedded
// backend's address and request proof): BuildSettings uses one when neither
// the environment nor the settings file sets the name. Safe from any thread.

#include <string>
#include <string_view>

namespace tavrine {

void setProcessDefaultSetting(std::string_view name, std::string value);

}  // namespace tavrine
