#pragma once
// A file that could not be generated or delivered; the export fails with it.

#include <stdexcept>

namespace tavrine {

class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavrine
