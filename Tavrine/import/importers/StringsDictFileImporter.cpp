#include "Tavrine/import/importers/StringsDictFileImporter.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tavrine/import/support/NativePlaceholders.h"
#include "platform/plist/PropertyList.h"

namespace tavrine {
namespace {

const platform::plist::Dictionary* dictionaryAt(const platform::plist::Dictionary& in, std::string_view key) {
  const auto* value = in.find(key);
  return value ? value->asDictionary() : nullptr;
}

const std::string* stringAt(const platform::plist::Dictionary& in, std::string_view key) {
  const auto* value = in.find(key);
  return value ? value->asString() : nullptr;
}

// One "%#@name@" reference of a format. As the platform's formatter reads it,
// a position may come first, with or without "$" ("%1$#@name@", "%1#@name@"),
// then flags, a width and a precision ("%8$-3.2#@f8@").
struct Reference {
  std::size_t start = 0, end = 0;
  std::string name;
};

bool isFormatDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<Reference> referencesIn(const std::string& format) {
  std::vector<Reference> out;
  for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 1)) {
    if (at + 1 < format.size() && format[at + 1] == '%') {  // "%%" is a literal percent sign
      ++at;
      continue;
    }
    std::size_t i = at + 1;
    std::size_t digits = i;
    while (digits < format.size() && isFormatDigit(format[digits])) ++digits;
    if (digits > i && digits < format.size() && format[digits] == '$') i = digits + 1;
    while (i < format.size() && std::string_view("-+ 0'").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && isFormatDigit(format[i])) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && isFormatDigit(format[i])) ++i;
    }
    if (format.compare(i, 2, "#@") != 0) continue;
    const auto close = format.find('@', i + 2);
    if (close == std::string::npos || close == i + 2) continue;
    out.push_back({at, close + 1, format.substr(i + 2, close - i - 2)});
    at = close;
  }
  return out;
}

// A "#@" that ends a conversion ("%2$3.2l#@f8@") but is no reference read
// above: the platform would look for a variable the entry cannot name.
bool hasUnreadReference(const std::string& format, const std::vector<Reference>& references) {
  for (auto at = format.find("#@"); at != std::string::npos; at = format.find("#@", at + 2)) {
    const bool read = std::any_of(references.begin(), references.end(),
                                  [&](const Reference& reference) { return at > reference.start && at < reference.end; });
    if (read) continue;
    auto back = at;
    while (back > 0 && std::string_view("0123456789$.-+ '*hlqLztj").find(format[back - 1]) != std::string_view::npos) --back;
    if (back > 0 && format[back - 1] == '%') return true;
  }
  return false;
}

// The string members of a variable dictionary, as the generator writes them back.
nlohmann::json stringsOf(const platform::plist::Dictionary& dictionary) {
  auto out = nlohmann::json::object();
  for (const auto& [name, value] : dictionary) {
    if (const auto* text = value.asString()) out[name] = *text;
  }
  return out;
}

// Every variable the entry needs besides `primary`: those its format names
// and, at any depth, those the texts of a needed variable name ("%2$#@accounts@"
// in a form of `count`). Empty with the reason when one has no dictionary:
// the platform could not resolve the text that names it.
struct OtherVariables {
  nlohmann::json kept = nlohmann::json::object();
  std::string missing;
  std::string unread;  // a variable with a text whose reference cannot be read
};

OtherVariables otherVariablesOf(const platform::plist::Dictionary& entry, const std::vector<Reference>& inFormat,
                                const std::string& primary) {
  OtherVariables out;
  std::vector<std::string> queue;
  const auto need = [&](const std::string& name) {
    if (name != primary && std::find(queue.begin(), queue.end(), name) == queue.end()) queue.push_back(name);
  };
  // `name` by value: `need` grows the queue it may come from.
  const auto needAllIn = [&](const platform::plist::Dictionary& variable, std::string name) {
    for (const auto& [member, value] : variable) {
      if (const auto* text = value.asString()) {
        const auto references = referencesIn(*text);
        if (out.unread.empty() && hasUnreadReference(*text, references)) out.unread = name;
        for (const auto& reference : references) need(reference.name);
      }
    }
  };
  for (const auto& reference : inFormat) need(reference.name);
  if (const auto* own = dictionaryAt(entry, primary)) needAllIn(*own, primary);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const auto* variable = dictionaryAt(entry, queue[i]);
    if (!variable) {
      out.missing = queue[i];
      return out;
    }
    out.kept[queue[i]] = stringsOf(*variable);
    needAllIn(*variable, queue[i]);
  }
  return out;
}

}  // namespace

void StringsDictFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language,
                                         const ImportContext& context, std::vector<TranslationKeyViewModel>& keys,
                                         std::vector<ImportFileViewModel>& files) const {
  platform::plist::Value root;
  try {
    root = platform::plist::read(std::string_view(file.fileContents));
  } catch (const std::exception&) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  const auto* entries = root.asDictionary();
  if (!entries) {
    // A readable list that is no dictionary holds no entries this format knows.
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidPropertyList);
    files.push_back(std::move(file));
    return;
  }
  int built = 0;
  std::vector<std::string> skipped;
  for (const auto& [name, value] : *entries) {
    const auto skip = [&, &name = name](const std::string& why) { skipped.push_back("\"" + name + "\": " + why); };
    const auto* entry = value.asDictionary();
    const auto* plain = value.asString();
    if (!entry && !plain) {
      skip("the entry is neither a dictionary nor a text");
      continue;
    }
    if (!isUsableKeyName(name)) {
      skip("the name cannot be a key");
      continue;
    }
    // A text is what the app shows as it is.
    if (plain) {
      keys.push_back(KeyFactory{context}.singularKey(name, language,
                                                   bracketNativePlaceholders(*plain, NativePlaceholderStyle::stringsFile)));
      ++built;
      continue;
    }
    const auto* format = stringAt(*entry, "NSStringLocalizedFormatKey");
    if (!format) {
      skip("no NSStringLocalizedFormatKey text");
      continue;
    }
    const auto references = referencesIn(*format);
    if (hasUnreadReference(*format, references)) {
      skip("its format has a variable reference that cannot be read");
      continue;
    }
    if (references.empty()) {
      skip("its format names no variable");
      continue;
    }
    // The first variable selects the form; the others are written back as they are.
    const auto& primary = references.front();
    const auto* variable = dictionaryAt(*entry, primary.name);
    if (!variable) {
      skip("no dictionary for the variable \"" + primary.name + "\"");
      continue;
    }
    const auto* specType = stringAt(*variable, "NSStringFormatSpecTypeKey");
    if (!specType || *specType != "NSStringPluralRuleType") {
      skip("the variable \"" + primary.name + "\" is no plural rule");
      continue;
    }
    const std::string prefix = format->substr(0, primary.start);
    const std::string suffix = format->substr(primary.end);
    KeyFactory factory{context};
    const bool base = factory.isBase(language);
    TranslationKeyViewModel key = factory.key(name);
    key.isPlural = true;
    // Every form the file has, `zero` too: Apple honours an explicit zero in every language.
    for (const auto form : allCases<PluralForm>()) {
      const auto* text = stringAt(*variable, toRaw(form));
      if (!text) continue;
      const std::string shown = prefix + *text + suffix;
      auto v = factory.value(language, form, bracketNativePlaceholders(shown, NativePlaceholderStyle::stringsFile), base);
      key.translationValues.emplace(v.id(), std::move(v));
    }
    if (key.translationValues.empty()) {
      skip("the variable \"" + primary.name + "\" has no text for any plural form");
      continue;
    }
    // The variable's name, its format and the other variables go back as the
    // file had them; a variable the entry lacks cannot.
    auto others = otherVariablesOf(*entry, references, primary.name);
    if (!others.missing.empty()) {
      skip("no dictionary for the variable \"" + others.missing + "\"");
      continue;
    }
    if (!others.unread.empty()) {
      skip("a text of the variable \"" + others.unread + "\" has a variable reference that cannot be read");
      continue;
    }
    nlohmann::json kept = {{"format", *format}, {"variable", primary.name}, {"prefix", prefix}, {"suffix", suffix}};
    if (const auto* valueType = stringAt(*variable, "NSStringFormatValueTypeKey")) kept["valueType"] = *valueType;
    if (!others.kept.empty()) kept["variables"] = std::move(others.kept);
    try {
      key.mutableCustomAttributes().emplace(entryAttributeKey(language.localeId), kept.dump());
    } catch (const nlohmann::json::exception&) {
      skip("the format or a variable of \"" + primary.name + "\" is no UTF-8 text");
      continue;
    }
    factory.setPluralBasePhrase(key, language);
    keys.push_back(std::move(key));
    ++built;
  }
  file.status = ImportFileStatus::imported(built, static_cast<int>(entries->size()) - built);
  file.status.skippedEntries = std::move(skipped);
  files.push_back(std::move(file));
}

}  // namespace tavrine
