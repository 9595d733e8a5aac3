/*
 * Refuses coordinates outside the degree ranges, whose bounds themselves are allowed.
 */
#include "platform/docdb/GeoPoint.h"

#include <cmath>

#include "platform/docdb/DocdbError.h"

namespace platform::docdb {

GeoPoint::GeoPoint(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {
  // Negated range tests, because NaN fails every comparison and so is refused too.
  if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180))
    throw DocdbError(ErrorCode::InvalidArgument, "geo point out of range");
}

}  // namespace platform::docdb
