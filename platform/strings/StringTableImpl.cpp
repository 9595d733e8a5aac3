/*
 * Turns "key = text" sources into a sorted map and answers lookups from it. merge() does the
 * parsing for both parse() and builtIn(), which feeds it the embedded files in turn, so a key may
 * not repeat across them. A process-wide slot holds the table mainStrings() returns; while it is
 * empty, the built-in table, loaded on first use, takes its place.
 */
#include "platform/strings/StringTableImpl.h"

#include <cctype>

#include "platform/strings/EmbeddedTexts.h"

namespace platform::strings {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool validKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    // The cast matters: isalnum is undefined for negative values, which a plain char holding a
    // UTF-8 byte can have.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) return false;
  }
  return true;
}

// Never destroyed: worker threads may still look texts up while the process
// exits, after the statics of this file would otherwise have gone.
std::shared_ptr<const Strings>& mainSlot() {
  static auto* slot = new std::shared_ptr<const Strings>();
  return *slot;
}

}  // namespace

StringTableImpl StringTableImpl::parse(std::string_view text, std::string_view sourceName) {
  StringTableImpl table;
  table.merge(text, sourceName);
  return table;
}

void StringTableImpl::merge(std::string_view text, std::string_view sourceName) {
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // The last line may lack its line feed: npos then takes the whole rest and ends the loop.
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    auto fail = [&](const std::string& why) {
      throw StringTableError(std::string(sourceName) + ":" + std::to_string(lineNumber) + ": " + why);
    };
    std::string_view body = trim(line);
    if (body.empty() || body.front() == '#') continue;
    // The first "=" splits, so "a = b = c" gives key "a" and text "b = c".
    auto eq = body.find('=');
    if (eq == std::string_view::npos) fail("expected \"key = text\"");
    std::string_view key = trim(body.substr(0, eq));
    if (!validKey(key)) fail("bad key \"" + std::string(key) + "\"");
    // Trimmed before the escapes are read, so a trailing \s survives as a space.
    std::string_view raw = trim(body.substr(eq + 1));
    std::string value;
    value.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        value.push_back(raw[i]);
        continue;
      }
      if (++i == raw.size()) fail("backslash at the end of the line");
      switch (raw[i]) {
        case 'n': value.push_back('\n'); break;
        case 't': value.push_back('\t'); break;
        case 's': value.push_back(' '); break;
        case '\\': value.push_back('\\'); break;
        default: fail(std::string("unknown escape \\") + raw[i]);
      }
    }
    // emplace keeps the first text of a key; entries added before a throw stay in the table.
    if (!texts_.emplace(std::string(key), std::move(value)).second) fail("repeated key \"" + std::string(key) + "\"");
  }
}

std::shared_ptr<const StringTableImpl> StringTableImpl::builtIn() {
  // Never destroyed, for the same reason as the main slot.
  static const auto* table = new std::shared_ptr<const StringTableImpl>([] {
    // Runs once, even with several threads calling; if a merge throws, the next call tries again.
    auto t = std::make_shared<StringTableImpl>();
    for (const auto& file : embeddedTexts()) t->merge(file.content, file.name);
    return t;
  }());
  return *table;
}

std::string StringTableImpl::localized(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string(key) : it->second;
}

std::vector<std::string> StringTableImpl::keys() const {
  std::vector<std::string> out;
  out.reserve(texts_.size());
  for (const auto& [k, v] : texts_) out.push_back(k);
  return out;
}

std::string InMemoryStrings::localized(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string(key) : it->second;
}

const Strings& mainStrings() {
  // The reference owns nothing: setMainStrings() drops the slot's share of the old table, so don't
  // hold it across a replacement.
  auto& slot = mainSlot();
  if (slot) return *slot;
  return *StringTableImpl::builtIn();
}

void setMainStrings(std::shared_ptr<const Strings> strings) { mainSlot() = std::move(strings); }

}  // namespace platform::strings
