#pragma once
// The country module's ground floor: its facade, its resource bundle and the
// loader through which the rest of the module reads resources.
//
// The bundle is the directory "Terralogue_Terralogue.bundle". It is searched,
// once per process, in the program's resource folder (<program>/../share/
// tavrine), then in the module's own resource folder (set at build time),
// then beside the program; the first that exists wins. Without a bundle the
// program stops. Resources are files "<name>.<type>" in it; its
// information dictionary is "Info.json", its named colours "Colors.json",
// its string table "Localizable.strings".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrine::countries {

// The module's facade; nothing reads it.
class Terralogue {
 public:
  std::string name = "Terralogue";
};

using Bytes = std::vector<std::uint8_t>;
using InfoValue = std::variant<std::string, double, bool>;

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Rgba&) const = default;
};

// An opened resource bundle. Immutable; safe from any thread.
class Bundle {
 public:
  // Nothing when `directory` is no directory.
  static std::optional<Bundle> open(const std::filesystem::path& directory);

  const std::filesystem::path& directory() const { return directory_; }
  // The path of "<name>.<type>" (of "<name>" for an empty type) when it exists.
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
  // The top-level members of Info.json that are texts, numbers or flags.
  std::optional<InfoValue> infoDictionaryValue(std::string_view key) const;
  // A colour of Colors.json, written "#RRGGBB" or "#RRGGBBAA".
  std::optional<Rgba> namedColor(std::string_view name) const;
  // The text of `key` in Localizable.strings; the key itself when missing.
  std::string localizedString(std::string_view key) const;

 private:
  explicit Bundle(std::filesystem::path directory) : directory_(std::move(directory)) {}
  std::filesystem::path directory_;
};

inline constexpr const char* kModuleBundleName = "Terralogue_Terralogue.bundle";

// The first candidate folder holding a bundle of that name; empty candidates
// are skipped.
std::optional<Bundle> findBundle(const std::vector<std::optional<std::filesystem::path>>& candidates,
                                 std::string_view bundleName = kModuleBundleName);
// The module's bundle, found on first use; stops the program with "unable to
// find bundle named Terralogue_Terralogue" when there is none.
const Bundle& moduleBundle();

// File access of the loader; replaceable in tests.
class FileManager {
 public:
  virtual ~FileManager() = default;
  virtual bool fileExistsAtPath(const std::string& path) const;
  virtual std::optional<Bytes> contentsAtPath(const std::string& path) const;
};

class TerralogueBundleLoader {
 public:
  virtual ~TerralogueBundleLoader() = default;
  virtual const Bundle& bundle() const = 0;
  virtual std::optional<InfoValue> infoDictionaryValue(std::string_view key) const = 0;
  virtual std::optional<std::string> shortVersionString() const = 0;
  virtual std::optional<std::string> bundleVersion() const = 0;
  virtual std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const = 0;
  // UTF-8 (the only encoding offered); invalid bytes give nothing.
  virtual std::optional<std::string> stringContentsOfResource(std::string_view name, std::string_view type) const = 0;
  virtual std::optional<Bytes> dataContentsOfResource(std::string_view name, std::string_view type) const = 0;
};

// Reads through its file manager on every call; caches nothing.
class TerralogueBundleLoaderImpl : public TerralogueBundleLoader {
 public:
  // The module bundle and the default file manager.
  TerralogueBundleLoaderImpl();
  TerralogueBundleLoaderImpl(std::shared_ptr<const FileManager> fileManager, Bundle bundle);

  const Bundle& bundle() const override { return bundle_; }
  std::optional<InfoValue> infoDictionaryValue(std::string_view key) const override;
  std::optional<std::string> shortVersionString() const override;
  std::optional<std::string> bundleVersion() const override;
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const override;
  std::optional<std::string> stringContentsOfResource(std::string_view name, std::string_view type) const override;
  std::optional<Bytes> dataContentsOfResource(std::string_view name, std::string_view type) const override;

 private:
  std::shared_ptr<const FileManager> fileManager_;
  Bundle bundle_;
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};
EdgeInsets uniformEdgeInsets(double inset);

}  // namespace tavrine::countries
