#pragma once
// The kit's selection and status images by asset name: the radio and check-box states
// drawn in the palette's colours, the icon placeholders, and every other name through
// the program's asset catalogue. GUI thread.

#include <QPixmap>
#include <string>

namespace tavrine {

QPixmap kitImage(const std::string& name, int size);

}  // namespace tavrine
