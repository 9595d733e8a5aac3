/*
 * Turns an export path template into a file location in two steps that are checked against each
 * other. The parser fills the tokens to get the full path, and separately reads the literal
 * leading folders to get a root. confinedTemplateTarget requires the full path to lie below that
 * root and splits it into folder and relative path, which writeConfined then writes. Both steps
 * must use the same parser, since another home folder would make the two paths differ from the
 * start.
 */
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/shared/BlankText.h"

#include <cstdlib>
#include <vector>

#include "Tavrine/export/model/LocalizableContent.h"
#include "platform/fs/ConfinedWrite.h"
#include "platform/fs/SafePath.h"

namespace tavrine {

namespace {

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  // An empty search text matches at every position, so the loop would never end.
  if (what.empty()) return;
  // The search resumes after the inserted text, so a value that contains its own token is not
  // expanded again and the loop ends.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

std::string replaced(std::string text, char from, char to) {
  for (auto& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// A token value fills exactly one path component.
std::string component(std::string_view value) { return platform::fs::sanitizeComponent(value); }

}  // namespace

// Takes the given home, else the HOME variable, else "/". Trailing slashes are dropped because a
// template brings its own after "~": home "/home/u/" turns "~/x" into "/home/u/x".
DynamicPathParserImpl::DynamicPathParserImpl(std::string home) : home_(std::move(home)) {
  if (home_.empty()) {
    const char* env = std::getenv("HOME");
    home_ = env ? env : "/";
  }
  while (home_.size() > 1 && home_.back() == '/') home_.pop_back();
}

std::string DynamicPathParserImpl::expandHome(std::string text) const {
  if (text.empty() || text.front() != '~') return text;
  // The longer form goes first; replacing "~" alone would leave "user" glued to the home folder.
  if (text.rfind("~user", 0) == 0) replaceAll(text, "~user", home_);
  if (!text.empty() && text.front() == '~') replaceAll(text, "~", home_);
  return text;
}

std::string DynamicPathParserImpl::expand(std::string_view pathTemplate, const std::optional<std::string>& key,
                                          std::string_view projectName, const KnownLanguage& language,
                                          const LocalizableContentViewModel* document,
                                          const std::map<std::string, std::string>* customAttributes,
                                          const std::optional<std::string>& tableName) const {
  // The home folder is expanded while the text is still only the template, so a "~" at the start
  // of a token value stays an ordinary character.
  std::string text = expandHome(std::string(pathTemplate));
  const std::string& localeId = language.localeId;
  replaceAll(text, PathTokens::localeId, component(localeId));
  replaceAll(text, PathTokens::projectName, component(projectName));
  // Before sanitizing, zh_Hant_TW becomes zh-Hant-TW here and b+zh+Hant+TW for the Android tag
  // below.
  replaceAll(text, PathTokens::languageTag, component(replaced(localeId, '_', '-')));
  replaceAll(text, PathTokens::androidLanguageTag, component("b+" + replaced(localeId, '_', '+')));
  // Android's older qualifier form: language pt with country BR gives pt-rBR, and without a
  // country just pt.
  std::string androidLocale = language.languageCode;
  if (language.countryCode && !language.countryCode->empty()) androidLocale += "-r" + *language.countryCode;
  replaceAll(text, PathTokens::androidLocaleId, component(androidLocale));
  // A token whose value is not supplied stays in the text as written; this holds for the key, the
  // document's tokens and the table name alike.
  if (key) replaceAll(text, PathTokens::key, component(*key));
  if (document) {
    replaceAll(text, PathTokens::fileName, component(document->fileName));
    if (const auto extension = fileExtension(*document)) {
      replaceAll(text, PathTokens::fileExtension, component(*extension));
    }
  }
  if (tableName) replaceAll(text, PathTokens::tableName, component(*tableName));
  if (customAttributes) {
    // Custom attributes come last, so one named like a built-in token finds that token already
    // filled and cannot override it.
    for (const auto& [name, value] : *customAttributes) {
      // A blank value would erase the token and might leave an empty component, so the token is
      // left standing.
      if (isBlank(name) || isBlank(value)) continue;
      replaceAll(text, "{" + name + "}", component(value));
    }
  }
  return text;
}

// Reads the folder without any token values: trims the template, expands the home folder, then
// keeps components up to the first one that holds a built-in token. With home /home/u,
// "~/Out/{project_name}/a" gives /home/u/Out. Nothing literal in front gives "/".
std::filesystem::path DynamicPathParserImpl::fixedFolderUrl(std::string_view pathTemplate) const {
  static constexpr std::string_view tokens[] = {
      PathTokens::localeId, PathTokens::fileName,           PathTokens::fileExtension,
      PathTokens::projectName, PathTokens::key,            PathTokens::languageTag,
      PathTokens::androidLanguageTag, PathTokens::androidLocaleId, PathTokens::tableName,
  };
  const auto first = pathTemplate.find_first_not_of(" \t\r\n\v\f");
  std::string text;
  if (first != std::string_view::npos) {
    const auto last = pathTemplate.find_last_not_of(" \t\r\n\v\f");
    text = std::string(pathTemplate.substr(first, last - first + 1));
  }
  // One left-to-right pass, so "///" becomes "//".
  std::string collapsed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      collapsed += '/';
      ++i;
    } else {
      collapsed += text[i];
    }
  }
  text = expandHome(std::move(collapsed));
  std::string result;
  std::size_t at = 0;
  while (at <= text.size()) {
    auto end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view part(text.data() + at, end - at);
    at = end + 1;
    // Blank components are skipped, which also absorbs leading, trailing and leftover double
    // slashes.
    if (isBlank(part)) continue;
    bool hasToken = false;
    for (auto token : tokens) hasToken = hasToken || part.find(token) != std::string_view::npos;
    // Stops rather than skips: a literal folder after a token has no fixed place of its own.
    if (hasToken) break;
    result += "/";
    result += part;
  }
  return result.empty() ? std::filesystem::path("/") : std::filesystem::path(result);
}

// Picks the companion's name by the shape of the path: "a/Main.strings" gives
// "a/Main.stringsdict", "a/Main.txt" the same, while "a/" and "a.lproj/Main" take
// Localizable.stringsdict in their folder.
std::optional<std::string> pluralDictionaryPath(std::string_view path, SupportedExportFile format) {
  if (format != SupportedExportFile::appleStrings) return std::nullopt;
  std::string p(path);
  if (p.ends_with(".strings")) return p + "dict";
  if (p.ends_with("/")) return p + "Localizable.stringsdict";
  const auto slash = p.rfind('/');
  const auto dot = p.rfind('.');
  // A dot inside a folder name is no extension of the file.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return p.substr(0, dot) + ".stringsdict";
  if (slash != std::string::npos) return p.substr(0, slash + 1) + "Localizable.stringsdict";
  return std::string("Localizable.stringsdict");
}

// Checks and rebuilds the path component by component, so "/a//./b.txt" gives "a/b.txt". The
// reason is written only when a caller passes a place for it.
std::optional<std::string> relativeExportPath(std::string_view expanded, std::string* why) {
  std::string out;
  std::size_t at = 0;
  while (at <= expanded.size()) {
    auto end = expanded.find('/', at);
    if (end == std::string_view::npos) end = expanded.size();
    const std::string_view part = expanded.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    // A ".." is refused, not resolved, so even "a/../b" fails although it would stay inside.
    if (part == "..") {
      if (why) *why = "the path " + std::string(expanded) + " leaves its folder";
      return std::nullopt;
    }
    if (!platform::fs::isSafeComponent(part)) {
      if (why) *why = "unsafe path component \"" + std::string(part) + "\"";
      return std::nullopt;
    }
    if (!out.empty()) out += '/';
    out += part;
  }
  if (out.empty()) {
    if (why) *why = "the path names no file";
    return std::nullopt;
  }
  return out;
}

// Applies the same checks as confinedTemplateTarget and joins the two parts, for callers that need
// only the path.
std::optional<std::filesystem::path> confinedTemplatePath(const DynamicPathParserImpl& parser,
                                                          std::string_view pathTemplate, std::string expanded,
                                                          std::string* why) {
  const auto target = confinedTemplateTarget(parser, pathTemplate, std::move(expanded), why);
  if (!target) return std::nullopt;
  return target->path();
}

std::filesystem::path confinementFolder(const DynamicPathParserImpl& parser, std::string_view pathTemplate) {
  std::string_view folders = pathTemplate;
  // Trailing slashes and white space go first, so that "/out/fr/" still treats fr as the file name
  // and yields /out. "/out/{locale_id}/a.strings" also yields /out, and a bare "a.strings" yields
  // "/".
  const auto last = folders.find_last_not_of(" \t\r\n\v\f/");
  folders = last == std::string_view::npos ? std::string_view() : folders.substr(0, last + 1);
  const auto slash = folders.rfind('/');
  folders = slash == std::string_view::npos ? std::string_view() : folders.substr(0, slash + 1);
  return parser.fixedFolderUrl(folders);
}

std::optional<ConfinedTarget> confinedTemplateTarget(const DynamicPathParserImpl& parser, std::string_view pathTemplate,
                                                     std::string expanded, std::string* why) {
  const std::string root = confinementFolder(parser, pathTemplate).string();
  // The prefix comparison below is purely textual, so a root that contains ".." could name another
  // folder than it seems to.
  for (const auto& part : std::filesystem::path(root)) {
    if (part == "..") {
      if (why) *why = "the folder " + root + " climbs with \"..\"";
      return std::nullopt;
    }
  }
  if (expanded.empty() || expanded.front() != '/') expanded.insert(expanded.begin(), '/');
  std::string collapsed;
  // Every run of slashes shrinks to one, because the root is built with single slashes and the
  // prefix must match character by character.
  for (char c : expanded) {
    if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
    collapsed += c;
  }
  std::string rest;
  // The root folder needs its own case: adding a slash would make the prefix "//", which no
  // collapsed path starts with. For others the added slash matters, as it keeps /outer from
  // passing as below /out.
  if (root == "/") {
    rest = collapsed;
  } else if (collapsed.rfind(root + "/", 0) == 0) {
    rest = collapsed.substr(root.size());
  } else {
    if (why) *why = "the path " + expanded + " leaves the folder " + root;
    return std::nullopt;
  }
  // With root /out, "/out/fr/a.strings" leaves "/fr/a.strings" and becomes "fr/a.strings". A path
  // equal to the root plus a slash leaves nothing and is refused as naming no file.
  const auto relative = relativeExportPath(rest, why);
  if (!relative || !platform::fs::confinePath(root, *relative, why)) return std::nullopt;
  return ConfinedTarget{root, *relative};
}

// Translates the platform's write outcome into the export's own result, so the caller can record
// it directly.
SingleContentExportResult writeConfined(const ConfinedTarget& target, std::string_view content) {
  using W = platform::fs::ConfinedWriteResult;
  switch (platform::fs::writeFileBelow(target.folder, target.relative, content)) {
    case W::written: return SingleContentExportResult::success;
    case W::folderCannotBeCreated: return SingleContentExportResult::folderCannotBeCreated;
    case W::notAFile: return SingleContentExportResult::anotherFileWithSameNameCannotBeDeleted;
    case W::cannotWrite: return SingleContentExportResult::fileCannotBeWritten;
    // These two have no closer match among the export results and share the general disk error
    // after the switch.
    case W::leavesFolder:
    case W::cannotReplace: break;
  }
  return SingleContentExportResult::couldNotWriteToLocalDisk;
}

}  // namespace tavrine
