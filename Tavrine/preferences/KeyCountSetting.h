#pragma once
// The key count of each project of one organisation, as the home screen last
// loaded them (project id to count).

#include <cstdint>
#include <map>
#include <string>

#include "platform/plist/Coding.h"

namespace tavrine {

struct KeyCountSetting {
  std::string orgId;
  std::map<std::string, std::int64_t> keyCountsPerProject;
  friend bool operator==(const KeyCountSetting&, const KeyCountSetting&) = default;
};

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::KeyCountSetting> {
  static Value encode(const tavrine::KeyCountSetting& s) {
    KeyedEncoder e;
    e.encode("orgId", s.orgId);
    e.encode("keyCountsPerProject", s.keyCountsPerProject);
    return std::move(e).finish();
  }
  static tavrine::KeyCountSetting decode(const Value& v) {
    KeyedDecoder d(v);
    return tavrine::KeyCountSetting{d.decode<std::string>("orgId"),
                                    d.decode<std::map<std::string, std::int64_t>>("keyCountsPerProject")};
  }
};
