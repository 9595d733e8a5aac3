#pragma once
// A fixed size for the desktop idiom as whole pixels: macIdiomScale (AppColors.h),
// the tablet size times 0.77 with halves away from zero, cut to an int.

namespace tavrine {

int scaledPoints(double size);

}  // namespace tavrine
