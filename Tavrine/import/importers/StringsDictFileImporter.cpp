#include "Tavrine/import/importers/StringsDictFileImporter.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/import/support/StringsDictReferences.h"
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

OtherVariables otherVariablesOf(const platform::plist::Dictionary& entry, const std::vector<StringsDictReference>& inFormat,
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
        const auto references = stringsDictReferences(*text);
        if (out.unread.empty() && hasUnreadStringsDictReference(*text, references)) out.unread = name;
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
    const auto references = stringsDictReferences(*format);
    if (hasUnreadStringsDictReference(*format, references)) {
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
