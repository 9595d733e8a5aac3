#pragma once
// The twelve built-in platforms with their fixed ids, names and icon image
// names, and the provider that offers those a project lacks as new
// platforms ready to save. Coded names in the form of CodedEnum.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/projects/Platform.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

class FileCacher;
class UrlPathEncoder;

enum class PrebuiltPlatform { android, ios, web, windows, unity, mac, unreal, nintendo, playStation, xbox, steam, linux };

template <>
struct CodedEnumTable<PrebuiltPlatform> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<PrebuiltPlatform, std::int64_t>, 12> cases{{
      {PrebuiltPlatform::android, 0}, {PrebuiltPlatform::ios, 1},     {PrebuiltPlatform::web, 2},
      {PrebuiltPlatform::windows, 3}, {PrebuiltPlatform::unity, 4},   {PrebuiltPlatform::mac, 5},
      {PrebuiltPlatform::unreal, 6},  {PrebuiltPlatform::nintendo, 7}, {PrebuiltPlatform::playStation, 8},
      {PrebuiltPlatform::xbox, 9},    {PrebuiltPlatform::steam, 10},  {PrebuiltPlatform::linux, 11},
  }};
};

std::string_view prebuiltPlatformId(PrebuiltPlatform platform);
std::string_view prebuiltPlatformName(PrebuiltPlatform platform);
std::string_view prebuiltPlatformIcon(PrebuiltPlatform platform);

class PrebuiltPlatformProvider {
 public:
  virtual ~PrebuiltPlatformProvider() = default;
  // The built-in platforms by name, without those in `existingIds` and the
  // one being edited, each with a new icon path.
  virtual std::vector<PlatformViewModel> prebuiltPlatforms(const std::set<std::string>& existingIds,
                                                           const PlatformViewModel& edited, const std::string& projectId,
                                                           const std::string& userId) const = 0;
};

// The image of an icon name from the program's resources, or none.
using IconImageLoader = std::function<std::shared_ptr<const platform::images::RgbaImage>(std::string_view iconName)>;

class PrebuiltPlatformProviderImpl : public PrebuiltPlatformProvider {
 public:
  PrebuiltPlatformProviderImpl(std::shared_ptr<const UrlPathEncoder> urlPathEncoder,
                               std::shared_ptr<const FileCacher> fileCacher, IconImageLoader iconLoader);
  std::vector<PlatformViewModel> prebuiltPlatforms(const std::set<std::string>& existingIds,
                                                   const PlatformViewModel& edited, const std::string& projectId,
                                                   const std::string& userId) const override;

 private:
  std::shared_ptr<const UrlPathEncoder> urlPathEncoder_;
  std::shared_ptr<const FileCacher> fileCacher_;
  IconImageLoader iconLoader_;
};

}  // namespace tavrine
