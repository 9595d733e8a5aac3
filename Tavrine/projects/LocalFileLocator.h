#pragma once
// Where the local file cache keeps the copy of a stored file. The file
// cacher implements it; value conversions only ask for the location.

#include <optional>
#include <string>

namespace tavrine {

class LocalFileLocator {
 public:
  virtual ~LocalFileLocator() = default;
  // The local path for a storage path; none for a blank or unsafe path.
  virtual std::optional<std::string> constructLocalUrl(const std::string& relativePath) const = 0;
};

}  // namespace tavrine
