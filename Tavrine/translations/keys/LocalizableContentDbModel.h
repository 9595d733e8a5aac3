#pragma once
// The stored form of a file attached to a translation value in place of a text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/docdb/Value.h"

namespace tavrine {

struct LocalizableContentDbModel {
  std::string relativePath;
  std::string fileName;
  std::int64_t uti = 0;  // raw value of SupportedFileUti

  platform::docdb::Map toDictionary() const;
  static LocalizableContentDbModel initFromDictionary(const platform::docdb::Map& map);

  friend bool operator==(const LocalizableContentDbModel&, const LocalizableContentDbModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::LocalizableContentDbModel> {
  std::size_t operator()(const tavrine::LocalizableContentDbModel& c) const;
};
