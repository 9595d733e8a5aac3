/*
 * Reads resources from a bundle, which here is a plain directory holding files such as Info.json,
 * Colors.json and Localizable.strings. Bundle looks things up in one such directory and reads the
 * file anew on each call, so nothing it returns is cached. moduleBundle() searches for the
 * module's own directory once and keeps the result for the life of the process.
 * TerralogueBundleLoaderImpl joins a bundle with a file manager: the bundle turns a name into a
 * path, and the file manager reads the content.
 */
#include "CountryDatabase/Terralogue.h"

#include <nlohmann/json.hpp>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include "platform/json/ParseJson.h"

namespace tavrine::countries {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing file, text that does not parse and JSON that is not an object all end as the same
// empty result, so callers need only one check.
std::optional<nlohmann::json> readJsonObject(const fs::path& path) {
  const auto text = readText(path);
  if (!text) return std::nullopt;
  auto json = platform::parseJsonOrDiscarded(*text);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return json;
}

bool isValidUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // With no buffer, ICU only measures the text. Valid text then ends in the overflow status, or in
  // the not-terminated warning when it is empty, so both count as success; malformed bytes give a
  // different error.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

// "key" = "value"; lines of a string table, with \" \\ \n escapes.
std::map<std::string, std::string, std::less<>> parseStringsTable(std::string_view text) {
  std::map<std::string, std::string, std::less<>> table;
  size_t i = 0;
  // Moves to the next quote and reads up to the closing one, leaving i just behind it for the next
  // call. The text between strings, such as = and ;, is skipped unchecked. Returns false when no
  // complete string is left.
  const auto quoted = [&](std::string& out) {
    while (i < text.size() && text[i] != '"') {
      if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {  // a comment
        // Searching from i + 2 keeps the star of the opening mark from also serving as the closing
        // one. A comment that never ends swallows the rest of the text.
        const size_t end = text.find("*/", i + 2);
        i = end == std::string_view::npos ? text.size() : end + 2;
        continue;
      }
      ++i;
    }
    if (i >= text.size()) return false;
    ++i;
    for (; i < text.size() && text[i] != '"'; ++i) {
      // The escaped character is consumed here, so \" does not reach the loop condition and end
      // the string.
      if (text[i] == '\\' && i + 1 < text.size()) {
        ++i;
        out += text[i] == 'n' ? '\n' : text[i];
      } else {
        out += text[i];
      }
    }
    if (i >= text.size()) return false;
    ++i;
    return true;
  };
  while (true) {
    std::string key, value;
    // Stops at the first incomplete pair; the pairs read before it are kept.
    if (!quoted(key) || !quoted(value)) break;
    // emplace does not overwrite, so the first of two equal keys wins.
    table.emplace(std::move(key), std::move(value));
  }
  return table;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

fs::path programDirectory() {
  std::error_code error;
  // This link exists on Linux. When it cannot be read the result is an empty path, which
  // moduleBundle() has to test for.
  const auto exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

}  // namespace

std::optional<Bundle> Bundle::open(const fs::path& directory) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) return std::nullopt;
  return Bundle(directory);
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
  // A slash in either part is refused, so a resource is named by a single file name and not by a
  // path through subdirectories.
  if (name.empty() || name.find('/') != std::string_view::npos || type.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string file(name);
  // The dot comes with the type: "flag" and "png" give "flag.png", while an empty type leaves the
  // name as it is.
  if (!type.empty()) file += "." + std::string(type);
  const auto path = directory_ / file;
  std::error_code error;
  if (!fs::exists(path, error)) return std::nullopt;
  return path.string();
}

std::optional<InfoValue> Bundle::infoDictionaryValue(std::string_view key) const {
  const auto info = readJsonObject(directory_ / "Info.json");
  if (!info) return std::nullopt;
  const auto found = info->find(key);
  if (found == info->end()) return std::nullopt;
  if (found->is_string()) return InfoValue(found->get<std::string>());
  if (found->is_boolean()) return InfoValue(found->get<bool>());
  // Whole numbers come back as double too. JSON null, arrays and objects match none of the three
  // types and give nothing.
  if (found->is_number()) return InfoValue(found->get<double>());
  return std::nullopt;
}

std::optional<Rgba> Bundle::namedColor(std::string_view name) const {
  const auto colors = readJsonObject(directory_ / "Colors.json");
  if (!colors) return std::nullopt;
  const auto found = colors->find(name);
  if (found == colors->end() || !found->is_string()) return std::nullopt;
  const std::string text = found->get<std::string>();
  // Accepts # with six hex digits, or eight when alpha is included.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  double parts[4] = {0, 0, 0, 1};
  // Seven characters give three rounds and leave alpha at its preset 1; nine give a fourth round
  // that sets it. "#FF8000" becomes 1, 128 / 255 (about 0.502), 0 and 1.
  for (size_t p = 0; p * 2 + 1 < text.size(); ++p) {
    const auto high = hexDigit(text[1 + p * 2]);
    const auto low = hexDigit(text[2 + p * 2]);
    if (!high || !low) return std::nullopt;
    parts[p] = (*high * 16 + *low) / 255.0;
  }
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

std::string Bundle::localizedString(std::string_view key) const {
  const auto text = readText(directory_ / "Localizable.strings");
  if (text) {
    const auto table = parseStringsTable(*text);
    if (const auto found = table.find(key); found != table.end()) return found->second;
  }
  // Without a table or an entry the key itself is returned, so callers always have text to show.
  return std::string(key);
}

std::optional<Bundle> findBundle(const std::vector<std::optional<fs::path>>& candidates, std::string_view bundleName) {
  for (const auto& candidate : candidates) {
    // An empty path joined with the bundle name would be relative and would search the current
    // working directory.
    if (!candidate || candidate->empty()) continue;
    if (auto bundle = Bundle::open(*candidate / bundleName)) return bundle;
  }
  return std::nullopt;
}

const Bundle& moduleBundle() {
  // The static is initialized once, even when several threads arrive together, so the returned
  // reference stays valid and the search is not repeated.
  static const Bundle bundle = [] {
    const fs::path program = programDirectory();
    std::vector<std::optional<fs::path>> candidates;
    // The order sets the precedence. For a program in /usr/bin the first place is
    // /usr/share/tavrine, then comes the directory fixed at build time, and last the program's own
    // directory.
    candidates.push_back(program.empty() ? std::nullopt : std::optional(program.parent_path() / "share" / "tavrine"));
    candidates.push_back(fs::path(TERRALOGUE_RESOURCE_DIR));
    candidates.push_back(program.empty() ? std::nullopt : std::optional(program));
    auto found = findBundle(candidates);
    if (!found) {
      std::fputs("unable to find bundle named Terralogue_Terralogue\n", stderr);
      // The function returns a reference and has no way to report a failure, so a missing bundle
      // ends the process.
      std::abort();
    }
    return *found;
  }();
  return bundle;
}

bool FileManager::fileExistsAtPath(const std::string& path) const {
  std::error_code error;
  // Directories do not count as files here, although Bundle::pathForResource finds them too.
  return fs::is_regular_file(path, error);
}

std::optional<Bytes> FileManager::contentsAtPath(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TerralogueBundleLoaderImpl::TerralogueBundleLoaderImpl()
    : TerralogueBundleLoaderImpl(std::make_shared<FileManager>(), moduleBundle()) {}

TerralogueBundleLoaderImpl::TerralogueBundleLoaderImpl(std::shared_ptr<const FileManager> fileManager, Bundle bundle)
    : fileManager_(std::move(fileManager)), bundle_(std::move(bundle)) {}

std::optional<InfoValue> TerralogueBundleLoaderImpl::infoDictionaryValue(std::string_view key) const {
  return bundle_.infoDictionaryValue(key);
}

std::optional<std::string> TerralogueBundleLoaderImpl::shortVersionString() const {
  const auto value = infoDictionaryValue("CFBundleShortVersionString");
  // Only a string counts. A version written in Info.json as the number 1.2 gives nothing instead
  // of being turned into text.
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

std::optional<std::string> TerralogueBundleLoaderImpl::bundleVersion() const {
  const auto value = infoDictionaryValue("CFBundleVersion");
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

std::optional<std::string> TerralogueBundleLoaderImpl::pathForResource(std::string_view name,
                                                                       std::string_view type) const {
  return bundle_.pathForResource(name, type);
}

std::optional<Bytes> TerralogueBundleLoaderImpl::dataContentsOfResource(std::string_view name,
                                                                        std::string_view type) const {
  const auto path = pathForResource(name, type);
  // The second test filters out a path that exists but is no regular file, such as a subdirectory.
  if (!path || !fileManager_->fileExistsAtPath(*path)) return std::nullopt;
  return fileManager_->contentsAtPath(*path);
}

std::optional<std::string> TerralogueBundleLoaderImpl::stringContentsOfResource(std::string_view name,
                                                                                std::string_view type) const {
  const auto bytes = dataContentsOfResource(name, type);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // Bytes that are not valid UTF-8 give nothing, so the caller cannot tell them from a missing
  // resource; dataContentsOfResource still returns them raw.
  if (!isValidUtf8(text)) return std::nullopt;
  return text;
}

EdgeInsets uniformEdgeInsets(double inset) { return {inset, inset, inset, inset}; }

}  // namespace tavrine::countries
