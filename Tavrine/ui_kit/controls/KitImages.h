#pragma once
// The kit's selection and status images by asset name: the radio and check-box states
// drawn in the palette's colours, the icon placeholders, and every other name through
// the program's asset catalogue. GUI thread.

#include <QPixmap>
#include <string>

namespace tavrine {

QPixmap kitImage(const std::string& name, int size);
// Images drawn in their own colours, which a tint would hide (the no-colour mark:
// it stands where a colour is missing, so there is no colour to tint it with).
bool kitImageHasItsOwnColours(const std::string& name);

// The selection images of single- and multi-choice rows.
inline constexpr const char* kRadioOn = "icon_radio_button_selected";
inline constexpr const char* kRadioOff = "icon_radio_button_not_selected";
inline constexpr const char* kSquareOn = "icon_selected_square";
inline constexpr const char* kSquareOff = "icon_not_selected_square";
// The colour rows' mark for a text that is no colour.
inline constexpr const char* kMissingColor = "icon_missing_color";

}  // namespace tavrine
