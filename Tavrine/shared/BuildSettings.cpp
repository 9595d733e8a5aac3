/*
 * Looks a setting up in four places, and the first that has it wins: the environment, the settings
 * file, the defaults set by the process, and the text shipped beside the program. Both files go
 * through the same line parser. Only the shipped text is cached; the settings file is opened again
 * for each lookup that the environment does not answer.
 */
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/ProcessSettings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/fs/Folders.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::filesystem::path settingsFile() {
  // An empty variable counts as unset here.
  if (const char* path = std::getenv("TAVRINE_SETTINGS_FILE"); path && *path) return path;
  return platform::fs::configDir() / "settings.conf";
}

std::optional<std::string> valueIn(std::istream& in, std::string_view name) {
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == '#') continue;
    // Only the first "=" separates, so a value may contain more of them. Lines without one are
    // skipped, and the first line with the name wins over later ones.
    const auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim(l.substr(0, eq)) == name) return std::string(trim(l.substr(eq + 1)));
  }
  return std::nullopt;
}

// The settings the program ships with, in "resources/settings.conf" beside it.
// Installed with the program and never changed by it, so read once.
const std::string& shippedSettings() {
  // Never freed, so the text stays usable while other statics are destroyed at exit. If the
  // program's own path cannot be read, it stays empty and supplies no setting.
  static const std::string* text = [] {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto* out = new std::string;
    if (ec) return out;
    std::ifstream in(exe.parent_path() / "resources" / "settings.conf", std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
  }();
  return *text;
}

struct ProcessDefaults {
  platform::Mutex mutex;
  std::map<std::string, std::string, std::less<>> values;
};

ProcessDefaults& processDefaults() {
  static auto* defaults = new ProcessDefaults;
  return *defaults;
}

}  // namespace

void setProcessDefaultSetting(std::string_view name, std::string value) {
  auto& d = processDefaults();
  platform::MutexLock lock(d.mutex);
  d.values[std::string(name)] = std::move(value);
}

std::string BuildSettings::environmentName(std::string_view name) {
  std::string out = "TAVRINE_";
  char previous = 0;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '.' || c == '-') {
      out += '_';
    } else {
      // An underscore goes before a capital that follows a small letter or a digit:
      // "requestProofKey" gives REQUEST_PROOF_KEY and "v2Host" gives V2_HOST, but "URLKey" gives
      // URLKEY because the K follows a capital.
      if (std::isupper(u) && (std::islower(static_cast<unsigned char>(previous)) || std::isdigit(static_cast<unsigned char>(previous)))) out += '_';
      out += static_cast<char>(std::toupper(u));
    }
    previous = c;
  }
  return out;
}

std::optional<std::string> BuildSettings::value(std::string_view name) {
  // A variable that is set but empty still counts and hides the later sources.
  if (const char* env = std::getenv(environmentName(name).c_str())) return std::string(env);
  std::ifstream in(settingsFile());
  if (auto v = valueIn(in, name)) return v;
  {
    auto& d = processDefaults();
    // The lock covers only the map lookup and the copy of the value, not the parsing of the
    // shipped text.
    platform::MutexLock lock(d.mutex);
    if (auto it = d.values.find(name); it != d.values.end()) return it->second;
  }
  std::istringstream shipped(shippedSettings());
  return valueIn(shipped, name);
}

std::string BuildSettings::value(std::string_view name, std::string_view fallback) {
  auto v = value(name);
  return v ? *v : std::string(fallback);
}

}  // namespace tavrine
