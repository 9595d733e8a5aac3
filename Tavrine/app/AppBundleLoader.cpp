/*
 * Finds the program's resources, reads them as bytes or UTF-8 text, and brings the process's one
 * plug-in into memory. Reading is a chain: resourceText() decodes what resourceData() read from
 * the path resourcePath() accepted, and a failure at one step comes back as nullopt through the
 * rest. The plug-in and the reason for its absence sit in two function statics, which is why
 * loaders share them and loadedPlugin() needs no loader object. No lock guards them, so calls
 * touching them must not overlap.
 */
#include "Tavrine/app/AppBundleLoader.h"

#include <unicode/ucnv.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "Tavrine/app/PluginLoader.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/shared/TavrineLogger.h"

namespace tavrine {

namespace {

std::unique_ptr<PluginLoader>& processPlugin() {
  static std::unique_ptr<PluginLoader> plugin;
  return plugin;
}

// Why the last load left the process without the plug-in; empty once loaded.
std::string& notLoadedBecause() {
  static std::string why = "no load was tried";
  return why;
}

// On Linux this link names the running binary, so resources are found whatever folder the program
// was started from. If it can't be read, the current folder serves instead.
std::filesystem::path programDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

ProgramBundle ProgramBundle::main() {
  ProgramBundle b;
  b.resourcesPath = programDir() / "resources";
  b.privateFrameworksPath = PluginLoader::defaultPluginDir();
  return b;
}

AppBundleLoaderImpl::AppBundleLoaderImpl(ProgramBundle bundle, std::shared_ptr<TavrineLogger> tavrineLogger)
    : bundle_(std::move(bundle)), tavrineLogger_(std::move(tavrineLogger)) {}

std::optional<std::string> AppBundleLoaderImpl::infoValue(const std::string& key) const {
  return InfoDictionary::value(key);
}

std::optional<std::string> AppBundleLoaderImpl::shortVersion() const {
  return infoValue("CFBundleShortVersionString");
}

std::optional<std::string> AppBundleLoaderImpl::buildVersion() const { return infoValue("CFBundleVersion"); }

std::optional<std::filesystem::path> AppBundleLoaderImpl::resourcePath(const std::string& name,
                                                                       const std::string& type) const {
  // A name or type that would leave the resources folder is no resource.
  auto file = type.empty() ? name : name + "." + type;
  // Tests the joined name, not its parts: an empty name with type "." also gives "..", and is
  // refused here.
  if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") return std::nullopt;
  auto path = bundle_.resourcesPath / file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

std::optional<std::vector<std::uint8_t>> AppBundleLoaderImpl::resourceData(const std::string& name,
                                                                           const std::string& type) const {
  auto path = resourcePath(name, type);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> AppBundleLoaderImpl::resourceText(const std::string& name, const std::string& type,
                                                             const std::optional<std::string>& charset) const {
  auto bytes = resourceData(name, type);
  if (!bytes) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // An unknown charset makes this fail and return null. The second converter is then not opened,
  // and the result stays empty.
  UConverter* from = ucnv_open(charset.value_or("UTF-8").c_str(), &status);
  UConverter* to = U_SUCCESS(status) ? ucnv_open("UTF-8", &status) : nullptr;
  std::optional<std::string> out;
  if (U_SUCCESS(status)) {
    // Invalid bytes stop the conversion instead of becoming replacement characters.
    ucnv_setToUCallBack(from, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Three bytes of UTF-8 for each source byte, plus four spare. A text that needed more would
    // end in an overflow status and give nullopt, not a cut-off string.
    std::string text(bytes->size() * 3 + 4, '\0');
    const char* source = reinterpret_cast<const char*>(bytes->data());
    char* target = text.data();
    // The flush flag marks the end of the input, so a character cut off at the end of the file is
    // an error too. ICU also requires it when, as here, no pivot buffer is passed.
    ucnv_convertEx(to, from, &target, text.data() + text.size(), &source, source + bytes->size(), nullptr, nullptr,
                   nullptr, nullptr, true, true, &status);
    if (U_SUCCESS(status)) {
      text.resize(std::size_t(target - text.data()));
      out = std::move(text);
    }
  }
  if (from) ucnv_close(from);
  if (to) ucnv_close(to);
  return out;
}

void AppBundleLoaderImpl::loadVondrelashireBundle() {
  if (bundle_.privateFrameworksPath.empty()) {
    notLoadedBecause() = "the program has no plug-in folder";
    if (tavrineLogger_)
      tavrineLogger_->logEvent(LogEvent::failureToLoadVondrelashireFramework, nullptr,
                               "there is Vondrelashire bundle at Bundle.main.privateFrameworksPath", TAVRINE_HERE);
    return;
  }
  auto& plugin = processPlugin();
  // Makes repeated calls harmless: a working plug-in is kept, with its table still valid for those
  // using it.
  if (plugin && plugin->api()) return;
  auto file = bundle_.privateFrameworksPath / PluginLoader::kPluginFileName;
  std::error_code ec;
  // Without the plug-in file the program runs without it, as when none was shipped.
  if (!std::filesystem::exists(file, ec)) {
    notLoadedBecause() = "there is none at " + file.string();
    return;
  }
  // Loaded into a local object first, so a failed load leaves the process's slot as it was and the
  // error text can be read before the loader goes.
  auto loader = std::make_unique<PluginLoader>();
  if (!loader->load(file)) {
    notLoadedBecause() = loader->lastError();
    if (tavrineLogger_)
      tavrineLogger_->logEvent(
          LogEvent::failureToLoadVondrelashireFramework, std::make_exception_ptr(std::runtime_error(loader->lastError())),
          "encountered an error while trying to load the bundle at frameworks path: " +
              bundle_.privateFrameworksPath.string(),
          TAVRINE_HERE);
    return;
  }
  plugin = std::move(loader);
  notLoadedBecause().clear();
}

std::string AppBundleLoaderImpl::whyNotLoaded() { return loadedPlugin() ? std::string() : notLoadedBecause(); }

const VondrelashirePluginApi* AppBundleLoaderImpl::loadedPlugin() {
  auto& plugin = processPlugin();
  return plugin ? plugin->api() : nullptr;
}

// Empties the shared slot, so loadedPlugin() returns null from here on and a later
// loadVondrelashireBundle() starts afresh.
void AppBundleLoaderImpl::unloadPlugin() { processPlugin().reset(); }

}  // namespace tavrine
