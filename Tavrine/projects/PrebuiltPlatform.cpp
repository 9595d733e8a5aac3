/*
 * Turns a fixed table of built-in platforms into filled view models for one project. An enum value
 * is the index of its table row, from which the free functions read id, name and icon name. The
 * provider sorts the enum cases by name, drops those excluded by id, and fills the others through
 * the helpers it was constructed with.
 */
#include "Tavrine/projects/PrebuiltPlatform.h"

#include <algorithm>
#include <array>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {

namespace {

struct Row {
  std::string_view id, name, icon;
};

// Rows stand in the order the enum declares its cases, because row() looks them up by position:
// nintendo has the value 7 and so takes the eighth row. A case added or moved in the enum needs
// the same change here, or ids and names shift to other platforms.
constexpr std::array<Row, 12> kRows{{
    {"THMKhfXfjuVVgyHt1yRT", "Android", "icon_platform_android"},
    {"JRFKkiKq3oWkVYV8ezks", "iOS", "icon_platform_ios"},
    {"uwqQ7wYHRPdJpcG8hUxn", "Web", "icon_platform_web"},
    {"lbZ7sNpT07t8QdYAwItH", "Windows", "icon_platform_windows"},
    {"xhq8S6ssiczQaRVqti5R", "Unity", "icon_platform_unity"},
    {"4rEhBBZncENVYs7SHsV3", "Mac", "icon_platform_macos"},
    {"8b2cP0QKP2LsFJT6amOZ", "Unreal", "icon_platform_unreal"},
    {"4OlQShSKvwOnAluZOqw9", "Nintendo", "icon_platform_nintendo_switch"},
    {"fJ8131V0AdIi8RNXu3Kk", "Play Station", "icon_platform_playstation"},
    {"mBNTJOxarwYhfDCQbKas", "Xbox", "icon_platform_xbox"},
    {"zACgzQ0LIus6t7iVQyss", "Steam", "icon_platform_steam"},
    {"EKi1aY8qLJNFfkOtnFgy", "Linux", "icon_platform_linux"},
}};

const Row& row(PrebuiltPlatform p) { return kRows[static_cast<std::size_t>(p)]; }

}  // namespace

// The views point into string literals, so they stay valid for the whole run of the program.
std::string_view prebuiltPlatformId(PrebuiltPlatform p) { return row(p).id; }
std::string_view prebuiltPlatformName(PrebuiltPlatform p) { return row(p).name; }
std::string_view prebuiltPlatformIcon(PrebuiltPlatform p) { return row(p).icon; }

PrebuiltPlatformProviderImpl::PrebuiltPlatformProviderImpl(std::shared_ptr<const UrlPathEncoder> urlPathEncoder,
                                                           std::shared_ptr<const FileCacher> fileCacher,
                                                           IconImageLoader iconLoader)
    : urlPathEncoder_(std::move(urlPathEncoder)), fileCacher_(std::move(fileCacher)), iconLoader_(std::move(iconLoader)) {}

std::vector<PlatformViewModel> PrebuiltPlatformProviderImpl::prebuiltPlatforms(const std::set<std::string>& existingIds,
                                                                               const PlatformViewModel& edited,
                                                                               const std::string& projectId,
                                                                               const std::string& userId) const {
  // Taken once before the loop, so all platforms of one call carry the same creation and
  // modification time.
  const auto now = platform::docdb::Timestamp::now();
  auto all = allCases<PrebuiltPlatform>();
  // Ignoring case puts "iOS" between "Android" and "Linux"; a plain byte comparison would put it
  // last, after "Xbox".
  std::stable_sort(all.begin(), all.end(), [](PrebuiltPlatform a, PrebuiltPlatform b) {
    return compareCaseInsensitive(prebuiltPlatformName(a), prebuiltPlatformName(b)) < 0;
  });
  std::vector<PlatformViewModel> out;
  for (auto p : all) {
    const std::string id(prebuiltPlatformId(p));
    if (id == edited.id || existingIds.contains(id)) continue;
    PlatformViewModel vm;
    vm.id = id;
    vm.projectId = projectId;
    vm.name = std::string(prebuiltPlatformName(p));
    vm.iconRelativePath = urlPathEncoder_->platformIconPath(projectId);
    // Without a cacher, or when it gives no URL, the local URL keeps its default and only the
    // relative path is set.
    if (auto local = fileCacher_ ? fileCacher_->constructLocalUrl(vm.iconRelativePath) : std::nullopt) {
      vm.iconFullLocalUrl = local->string();
    }
    // Calling an empty std::function throws, so a provider built without a loader leaves the image
    // unset.
    if (iconLoader_) vm.temporaryIconReference = iconLoader_(prebuiltPlatformIcon(p));
    vm.creationDate = vm.modifiedDate = now;
    vm.createdBy = vm.modifiedBy = userId;
    out.push_back(std::move(vm));
  }
  return out;
}

}  // namespace tavrine
