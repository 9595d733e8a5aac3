#pragma once
// A latitude (-90..90) and longitude (-180..180) pair, in degrees.

#include <compare>

namespace platform::docdb {

class GeoPoint {
 public:
  GeoPoint() = default;
  // Throws DocdbError(InvalidArgument) when out of range or not a number.
  GeoPoint(double latitude, double longitude);
  double latitude() const { return latitude_; }
  double longitude() const { return longitude_; }
  bool operator==(const GeoPoint& o) const { return latitude_ == o.latitude_ && longitude_ == o.longitude_; }

 private:
  double latitude_ = 0;
  double longitude_ = 0;
};

}  // namespace platform::docdb
