#pragma once
// Where a side menu was opened from: the home screen or a screen of the
// account set-up. Integer raw values 0 and 1.

namespace tavrine {

enum class HamburgerMenuPurpose { homeScreen = 0, accountSetup = 1 };

}  // namespace tavrine
