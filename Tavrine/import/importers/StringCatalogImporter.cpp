#include "Tavrine/import/importers/StringCatalogImporter.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <unicode/locid.h>

#include "Tavrine/import/support/JsonDocument.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"
#include "platform/sync/Mutex.h"

namespace tavrine {
namespace {

// A language of the file, looked up once for all its texts.
struct CatalogLanguage {
  ImportLanguage language;
  std::vector<PluralForm> forms;  // its plural forms and an explicit zero
  std::string tag;                // its locale id as a language tag ("pt-BR")
  TranslationValueViewModel value;  // what each of its values starts as, without text
  std::array<InternedText, 6> ids;  // the ids of its own values, by form
};

// Language codes are a few bytes: a loop beats a call to memcmp.
bool sameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

struct CollectedText {
  const CatalogLanguage* language;  // the import's own look-up of the code
  std::optional<PluralForm> form;  // none: a plain unit, placed once the key's kind is known
  std::string_view text;  // in the document
  std::string variant;  // empty for the language's own text
};

// The deepest nesting of arrays and objects, counted over the bytes as they
// are, unread: for what a reader that stops at a depth did not see.
std::size_t nestingDepth(std::string_view bytes) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The text of {"stringUnit": {"state": ..., "value": ...}}; `plain` stays
// true only for the state the generator writes by default.
std::optional<std::string_view> unitText(const JsonNode& holder, bool& plain) {
  const auto unit = holder.member("stringUnit");
  const auto state = unit.member("state");
  const auto value = unit.member("value");
  if (!state.isString() || !value.isString()) return std::nullopt;
  // An empty translated text is kept in the shape, which the export writes
  // back: without it an empty value is no translation there.
  if (state.text() != "translated" || unit.size() != 2 || holder.size() != 1 || value.text().empty()) plain = false;
  return value.text();
}

// The device variations of a localization; none when it has none.
JsonNode catalogDevicesOf(const JsonNode& localization) {
  const auto device = localization.member("variations").member("device");
  return device.isObject() && !device.empty() ? device : JsonNode();
}

// The object whose texts become the language's own values: the localization
// itself, or for device variations the "other" device; without one, the
// device most apps are written for first (iPhone, iPad, Mac), then the rest
// by name, so that no headset's or watch's text stands for every device.
// The other devices are variants.
JsonNode primaryOf(const JsonNode& localization, bool& plain, std::string_view* withoutOther = nullptr) {
  const auto device = catalogDevicesOf(localization);
  if (!device) return localization;
  plain = false;
  if (const auto other = device.member("other")) return other;
  std::vector<std::string_view> names;
  device.forEachMember([&](std::string_view name, const JsonNode&) { names.push_back(name); });
  const auto chosen = StringCatalogImporter::plainDevice(names);
  if (withoutOther) *withoutOther = chosen;
  return device.member(chosen);
}

// The texts of one holder: a string unit, or plural variations by category
// (those of the language and an explicit zero, which Apple's formats honour
// in every language). True when the holder is plural.
bool collectCatalogHolder(const JsonNode& holder, const CatalogLanguage& language, const std::string& variant,
                          bool& plain, std::vector<CollectedText>& texts) {
  const auto plural = holder.member("variations").member("plural");
  if (plural.isObject()) {
    const auto& forms = language.forms;
    plural.forEachMember([&](std::string_view category, const JsonNode& unit) {
      const auto form = fromRaw<PluralForm>(category);
      if (!form || std::find(forms.begin(), forms.end(), *form) == forms.end()) return;
      if (auto text = unitText(unit, plain)) texts.push_back({&language, *form, *text, variant});
    });
    return true;
  }
  if (auto text = unitText(holder, plain)) texts.push_back({&language, std::nullopt, *text, variant});
  return false;
}

}  // namespace

std::string_view StringCatalogImporter::plainDevice(const std::vector<std::string_view>& devices) {
  for (const std::string_view preferred : {"iphone", "ipad", "mac"}) {
    if (std::find(devices.begin(), devices.end(), preferred) != devices.end()) return preferred;
  }
  return devices.empty() ? std::string_view() : *std::min_element(devices.begin(), devices.end());
}

std::vector<KnownLanguage> StringCatalogImporter::languagesNotInProject(std::string_view catalog,
                                                                      const std::vector<KnownLanguage>& project,
                                                                      const LanguageProvider& languages) {
  std::vector<KnownLanguage> missing;
  const auto document = JsonDocument::read(catalog, maxNesting);
  if (!document) return missing;
  std::set<std::string, std::less<>> codes;
  document->root().member("strings").forEachMember([&](std::string_view, const JsonNode& entry) {
    entry.member("localizations").forEachMember([&](std::string_view code, const JsonNode& localization) {
      if (localization.isObject() && !codes.count(code)) codes.emplace(code);
    });
  });
  std::vector<std::optional<std::string>> projectMaximal;
  for (const auto& language : project) projectMaximal.push_back(likelySubtags(language.localeId));
  for (const auto& code : codes) {
    std::string id = code;
    std::replace(id.begin(), id.end(), '-', '_');
    if (std::any_of(project.begin(), project.end(), [&](const KnownLanguage& l) { return l.localeId == id; })) continue;
    const auto maximal = likelySubtags(code);
    if (maximal && std::find(projectMaximal.begin(), projectMaximal.end(), maximal) != projectMaximal.end()) continue;
    auto known = languages.knownLanguage(id);
    if (!known && maximal) {
      for (const auto& [localeId, language] : languages.allKnownLanguages()) {
        if (likelySubtags(localeId) == maximal) {
          known = language;
          break;
        }
      }
    }
    if (known && std::find(missing.begin(), missing.end(), *known) == missing.end()) missing.push_back(*known);
  }
  return missing;
}

std::optional<std::string> StringCatalogImporter::likelySubtags(const std::string& code) {
  UErrorCode status = U_ZERO_ERROR;
  std::string tag = code;
  std::replace(tag.begin(), tag.end(), '_', '-');
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus() || std::string(locale.getLanguage()).empty()) return std::nullopt;
  locale.addLikelySubtags(status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::string(locale.getLanguage()) + "_" + locale.getScript() + "_" + locale.getCountry();
}

void StringCatalogImporter::importFile(ImportFileViewModel file, const KnownLanguage&, const ImportContext& context,
                                       std::vector<TranslationKeyViewModel>& keys,
                                       std::vector<ImportFileViewModel>& files) const {
  // The document's texts are views of the file's bytes, which stay with the file until it is handed on.
  const std::string_view bytes = file.fileContents;
  const auto document = JsonDocument::read(bytes, maxNesting);
  // Too deep is unreadable, also past the NUL byte that ends a document; a
  // document that reads nests no deeper than asked, so only the rest is counted.
  if (nestingDepth(document ? bytes.substr(document->length()) : bytes) > maxNesting) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  const auto root = document ? document->root() : JsonNode();
  const auto strings = root.member("strings");
  if (!strings.isObject()) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileIsNotAValidJson);
    files.push_back(std::move(file));
    return;
  }
  std::vector<KnownLanguage> projectLanguages = context.additionalLanguages;
  if (context.baseLanguage) projectLanguages.insert(projectLanguages.begin(), *context.baseLanguage);
  const auto inProject = [&](const KnownLanguage& language) {
    return std::find(projectLanguages.begin(), projectLanguages.end(), language) != projectLanguages.end();
  };
  const auto exactly = [&](std::string code) -> std::optional<KnownLanguage> {
    std::replace(code.begin(), code.end(), '-', '_');
    std::optional<KnownLanguage> found;
    if (code == KnownLanguage::allLanguagesLocaleId) {
      found = KnownLanguage::makeAllLanguages();
    } else {
      found = languageProvider_.knownLanguage(code);
    }
    if (found && !inProject(*found)) found.reset();
    return found;
  };
  // The project languages some code of the file names exactly: those take
  // no other code ("en-US" does not overwrite the file's own "en").
  std::set<std::string_view> codes;
  // Entries mostly name the same languages in the same order: a code is
  // compared with the one the entry before had at its place first.
  std::vector<std::string_view> seen;
  // The entries in name order, their keys built in runs.
  std::vector<std::pair<std::string_view, JsonNode>> entries;
  entries.reserve(strings.size());
  strings.forEachMember([&](std::string_view name, const JsonNode& entry) {
    entries.emplace_back(name, entry);
    std::size_t place = 0;
    entry.member("localizations").forEachMember([&](std::string_view code, const JsonNode&) {
      if (place < seen.size() && sameCode(seen[place], code)) {
        ++place;
        return;
      }
      codes.insert(code);
      if (place < seen.size()) seen[place] = code;
      else seen.push_back(code);
      ++place;
    });
  });
  std::vector<KnownLanguage> named;
  for (const auto code : codes) {
    if (auto found = exactly(std::string(code))) named.push_back(*found);
  }
  // A code names a project language exactly, or by BCP 47's likely script
  // and region: "zh-HK" is Traditional Chinese of Hong Kong, "zh_Hant_HK".
  const KeyFactory factory{context};  // one import moment per file
  struct Matched {
    std::optional<KnownLanguage> known;
    std::optional<CatalogLanguage> language;  // of `known`
    std::size_t index = 0;  // its place among the codes, for the runs' counts
  };
  std::map<std::string, Matched, std::less<>> matched;
  // The languages found stay in `matched`, where the texts point at them;
  // no language for a code that names none of the project's.
  const auto lookUp = [&](std::string_view code) -> Matched& {
    if (const auto it = matched.find(code); it != matched.end()) return it->second;
    const std::string written(code);
    auto found = exactly(written);
    if (!found) {
      if (const auto maximal = likelySubtags(written)) {
        for (const auto& language : projectLanguages) {
          if (std::find(named.begin(), named.end(), language) == named.end() &&
              likelySubtags(language.localeId) == maximal) {
            found = language;
            break;
          }
        }
      }
    }
    auto& entry = matched.emplace(written, Matched{std::move(found), std::nullopt}).first->second;
    if (!entry.known) return entry;
    std::string tag = entry.known->localeId;
    std::replace(tag.begin(), tag.end(), '_', '-');
    const auto language = factory.language(*entry.known);
    std::array<InternedText, 6> ids;
    for (const auto form : {PluralForm::zero, PluralForm::one, PluralForm::two, PluralForm::few, PluralForm::many,
                            PluralForm::other}) {
      ids[pluralFormIndex(form)] = InternedText(translationValueId(entry.known->localeId, toRaw(form)));
    }
    entry.language = CatalogLanguage{language, pluralFormsWithExplicitZero(*entry.known), std::move(tag),
                                     factory.value(language, language.singular, {}, language.base), std::move(ids)};
    return entry;
  };
  // A key without a localization in the source language shows its own name there.
  const CatalogLanguage* source = nullptr;
  std::string sourceCode;
  if (const auto code = root.member("sourceLanguage"); code.isString()) {
    sourceCode = code.text();
    if (auto& match = lookUp(sourceCode); match.language) source = &*match.language;
  }
  std::string version;
  if (const auto written = root.member("version"); written.isString() && written.text() != "1.0") {
    version = written.text();
  }
  std::string table;
  if (!file.fileSpecs.tableNameOption.isNotApplicable() && file.fileSpecs.tableNameOption.rawValue() != "Localizable") {
    table = file.fileSpecs.tableNameOption.rawValue();
  }
  // Every code looked up before the runs, which then only read the matches.
  for (const auto code : codes) lookUp(code);
  std::size_t codeIndex = 0;
  for (auto& [code, match] : matched) match.index = codeIndex++;
  // Localizations under each code that names no project language, summed over the runs.
  std::vector<int> leftOut(matched.size());
  std::vector<std::pair<std::string_view, std::string_view>> withoutOther;
  platform::Mutex leftOutMu;
  keys.reserve(keys.size() + entries.size());
  const std::size_t keysBefore = keys.size();
  // What one run keeps from entry to entry.
  struct Run {
    std::vector<int> leftOut;
    // The match of the code the entry read before had at the same place.
    std::vector<std::pair<std::string_view, const Matched*>> recent;
    std::vector<CollectedText> texts;
    std::vector<JsonNode> kept;  // the localizations read, as the file has them
    std::string shape;  // an entry's attribute, written here and copied at its size
    // Entries whose device variations have no "other", with the device their plain value is from.
    std::vector<std::pair<std::string_view, std::string_view>> withoutOther;
  };
  const auto buildEntry = [&](Run& run, std::string_view name, const JsonNode& entry,
                              std::vector<TranslationKeyViewModel>& into) {
    auto& texts = run.texts;
    auto& kept = run.kept;
    auto& shape = run.shape;
    const auto matchAt = [&](std::size_t place, std::string_view code) -> const Matched* {
      auto& recent = run.recent;
      if (place < recent.size() && sameCode(recent[place].first, code)) return recent[place].second;
      const auto it = matched.find(code);
      if (it == matched.end()) return nullptr;  // every code of the file was looked up
      if (place < recent.size()) recent[place] = {code, &it->second};
      else recent.emplace_back(code, &it->second);
      return &it->second;
    };
    texts.clear();
    kept.clear();
    bool isPlural = false;
    bool plain = entry.isObject();
    JsonNode localizations;
    // Any other field is written back as the file had it, and nothing is added.
    entry.forEachMember([&](std::string_view field, const JsonNode& value) {
      if (field == "localizations") localizations = value;
      else plain = false;
    });
    bool namesSource = false;
    std::size_t place = 0;
    localizations.forEachMember([&](std::string_view code, const JsonNode& localization) {
      const Matched* match = matchAt(place++, code);
      const CatalogLanguage* language = match && match->language ? &*match->language : nullptr;
      // Two codes may name the same language; equal languages share one pooled entry.
      if (language && source && language->language.ref == source->language.ref) namesSource = true;
      if (!localization.isObject()) return;
      if (!language) {
        if (match) ++run.leftOut[match->index];
        return;
      }
      // A code other than the language's own tag is kept, to be written back.
      if (language->tag != code) plain = false;
      const std::size_t before = texts.size();
      std::string_view withoutOther;
      const auto primary = primaryOf(localization, plain, &withoutOther);
      if (!withoutOther.empty() && (run.withoutOther.empty() || run.withoutOther.back().first != name)) {
        run.withoutOther.emplace_back(name, withoutOther);
      }
      if (collectCatalogHolder(primary, *language, {}, plain, texts)) {
        isPlural = true;
        if (primary.size() != 1 || primary.member("variations").size() != 1) plain = false;
      }
      // Other devices and the substitutions' forms are values of their own;
      // the shape around them stays in the entry attribute.
      if (texts.size() > before) {
        catalogDevicesOf(localization).forEachMember([&](std::string_view device, const JsonNode& holder) {
          if (holder != primary) collectCatalogHolder(holder, *language, deviceVariant(device), plain, texts);
        });
        if (const auto substitutions = localization.member("substitutions")) {
          plain = false;
          substitutions.forEachMember([&](std::string_view substitution, const JsonNode& holder) {
            collectCatalogHolder(holder, *language, substitutionVariant(substitution), plain, texts);
          });
        }
      }
      if (texts.size() > before) kept.push_back(localization);
    });
    // A key not to be translated keeps no value where the file gives none.
    std::string translate;
    entry.member("shouldTranslate").dump(translate);
    const bool implicitSource = source && !namesSource && translate != "false";
    if (implicitSource) {
      texts.push_back({source, std::nullopt, name, {}});
      plain = false;
    }
    // Made in its place in the list, not moved there.
    struct NewKey {
      const KeyFactory& factory;
      std::string_view name;
      operator TranslationKeyViewModel() const { return factory.key(std::string(name)); }  // NOLINT: makes the element
    };
    auto& key = into.emplace_back(NewKey{factory, name});
    key.isPlural = isPlural;
    if (!table.empty()) key.mutableCustomAttributes().emplace(std::string(TranslationKeyViewModel::tableNameAttributeKey), table);
    if (!version.empty()) key.mutableCustomAttributes().emplace(std::string(versionAttributeKey), version);
    if (!plain) {
      // Written as the library dumps {"entry": {...}, "implicit": ..., "localizations": {...}}, its
      // members in name order, without building that tree.
      shape = "{";
      bool others = false;
      entry.forEachMember([&](std::string_view field, const JsonNode& value) {
        if (field == "localizations") return;
        shape += others ? "," : "\"entry\":{";
        others = true;
        value.dumpMember(shape);
      });
      if (others) shape += '}';
      if (implicitSource) {
        shape += others ? ",\"implicit\":" : "\"implicit\":";
        appendJsonString(shape, sourceCode);
      }
      // An entry without localizations gets none written back.
      if (localizations) {
        shape += others || implicitSource ? ",\"localizations\":{" : "\"localizations\":{";
        bool first = true;
        for (const auto& localization : kept) {
          if (!first) shape += ',';
          first = false;
          localization.dumpMember(shape);
        }
        shape += '}';
      }
      shape += '}';
      key.mutableCustomAttributes().emplace(std::string(entryAttributeKey), std::string(shape));
    }
    key.translationValues.reserve(texts.size());
    for (auto& collected : texts) {
      // A plain unit of a plural key holds for every count; a substitution is
      // a count of its own.
      const bool countOfItsOwn = isPlural || collected.variant.starts_with(substitutionVariantPrefix);
      const CatalogLanguage& catalogLanguage = *collected.language;
      const ImportLanguage& language = catalogLanguage.language;
      const auto form = collected.form.value_or(countOfItsOwn ? PluralForm::other : language.singular);
      auto phrase = bracketNativePlaceholders(collected.text, NativePlaceholderStyle::stringsFile);
      // A plural key's base phrase is its singular form in the base language.
      if (language.base && collected.variant.empty() &&
          (!isPlural || form == language.singular || key.basePhrase.string.empty())) {
        key.basePhrase = AttributedText(phrase);
      }
      // The language's value as the factory made it, with this text and form.
      TranslationValueViewModel value = catalogLanguage.value;
      value.pluralForm = form;
      value.phrase = AttributedText(std::move(phrase));
      if (collected.variant.empty()) {
        key.translationValues.insert_or_assign(catalogLanguage.ids[pluralFormIndex(form)], std::move(value));
      } else {
        value.variant = collected.variant;
        InternedText id(value.id());
        key.translationValues.insert_or_assign(std::move(id), std::move(value));
      }
    }
  };
  buildKeysInRuns(entries.size(), keys, [&](std::size_t first, std::size_t last, std::vector<TranslationKeyViewModel>& into) {
    Run run;
    run.leftOut.resize(matched.size());
    for (std::size_t at = first; at < last; ++at) {
      const auto& [name, entry] = entries[at];
      if (isUsableKeyName(name)) buildEntry(run, name, entry, into);
    }
    platform::MutexLock lock(leftOutMu);
    for (std::size_t i = 0; i < leftOut.size(); ++i) leftOut[i] += run.leftOut[i];
    withoutOther.insert(withoutOther.end(), run.withoutOther.begin(), run.withoutOther.end());
  });
  const int built = static_cast<int>(keys.size() - keysBefore);
  const int members = static_cast<int>(entries.size());
  int valuesLeft = 0;
  for (const int count : leftOut) valuesLeft += count;
  file.status = ImportFileStatus::imported(built, members - built + valuesLeft);
  for (const auto& [code, match] : matched) {
    const int count = leftOut[match.index];
    if (count == 0) continue;
    file.status.skippedEntries.push_back(code + ": " + std::to_string(count) + (count == 1 ? " localization" : " localizations") +
                                         " left out, the project has no such language");
  }
  // Runs end in any order: the entries are named in the file's.
  std::sort(withoutOther.begin(), withoutOther.end());
  for (const auto& [name, device] : withoutOther) {
    file.status.skippedEntries.push_back("\"" + std::string(name) + "\": device variations without \"other\"; its plain value is the \"" +
                                         std::string(device) + "\" text, and every device's text is kept");
  }
  files.push_back(std::move(file));
}

}  // namespace tavrine
