#pragma once
// The program's bundle: its information values (InfoDictionary), its resource
// files (the "resources" folder beside the binary unless told otherwise) and
// the plug-in in the private plug-in folder. Loaders keep no state; the loaded
// plug-in is the process's one. Reads are synchronous; the plug-in is loaded
// on the GUI thread. No Qt.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vondrelashire/VondrelashireApi.h"

namespace tavrine {

class TavrineLogger;

struct ProgramBundle {
  std::filesystem::path resourcesPath;
  // Empty when the program has no private plug-in folder.
  std::filesystem::path privateFrameworksPath;
  static ProgramBundle main();
};

class AppBundleLoader {
 public:
  virtual ~AppBundleLoader() = default;
  virtual const ProgramBundle& bundle() const = 0;
  virtual std::optional<std::string> infoValue(const std::string& key) const = 0;
  virtual std::optional<std::string> shortVersion() const = 0;
  virtual std::optional<std::string> buildVersion() const = 0;
  virtual std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type) const = 0;
  // The text in `charset` (an ICU converter name), UTF-8 when none is given;
  // none when the file is missing or unreadable or its bytes are not valid text.
  virtual std::optional<std::string> resourceText(const std::string& name, const std::string& type,
                                                  const std::optional<std::string>& charset = std::nullopt) const = 0;
  virtual std::optional<std::vector<std::uint8_t>> resourceData(const std::string& name,
                                                                const std::string& type) const = 0;
  virtual void loadVondrelashireBundle() = 0;
};

class AppBundleLoaderImpl final : public AppBundleLoader {
 public:
  AppBundleLoaderImpl(ProgramBundle bundle, std::shared_ptr<TavrineLogger> tavrineLogger);

  const ProgramBundle& bundle() const override { return bundle_; }
  std::optional<std::string> infoValue(const std::string& key) const override;
  std::optional<std::string> shortVersion() const override;
  std::optional<std::string> buildVersion() const override;
  std::optional<std::filesystem::path> resourcePath(const std::string& name, const std::string& type) const override;
  std::optional<std::string> resourceText(const std::string& name, const std::string& type,
                                          const std::optional<std::string>& charset = std::nullopt) const override;
  std::optional<std::vector<std::uint8_t>> resourceData(const std::string& name,
                                                        const std::string& type) const override;
  // Missing folder or a failed load: logged, and the program runs without it.
  // Loading again is harmless.
  void loadVondrelashireBundle() override;

  // The loaded plug-in's table, or null.
  static const VondrelashirePluginApi* loadedPlugin();
  // Why there is none, in words for the log ("the plug-in file … can be
  // changed by other users than its owner"); empty while one is loaded.
  static std::string whyNotLoaded();
  // Unloads the plug-in; only after every widget it made is gone.
  static void unloadPlugin();

 private:
  ProgramBundle bundle_;
  std::shared_ptr<TavrineLogger> tavrineLogger_;
};

}  // namespace tavrine
