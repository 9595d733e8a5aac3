/*
 * Rebuilds a .stringsdict entry from the JSON kept on a key and folds it into texts that carry a
 * single plural number. A scanner lists placeholders, references and bare printf conversions in
 * text order; the composer walks that list, expands references into general forms and numbers
 * conversions that have no position. The batch function runs this over the keys' values and copies
 * the key list only once a value changes. Composing texts and computing variable positions apply
 * the same argument numbering, so the two have to change together.
 */
#include "Tavrine/export/generators/StringsDictVariables.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/import/support/StringsDictReferences.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

// A variable's form naming another, which names another ...: no real entry
// nests deeper, and a cycle ends here.
constexpr int kDeepestForm = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isPluralCategory(std::string_view name) {
  return name == "zero" || name == "one" || name == "two" || name == "few" || name == "many" || name == "other";
}

// One conversion of a format or form text, bracketed by the import ("[%d]")
// or as the file wrote it, or a variable's reference.
struct Conversion {
  std::size_t percent = 0;  // at its '%'
  std::size_t end = 0;
  int position = 0;  // the argument it names; 0 when it reads the next one
  std::optional<std::string> reference;
};

// The end of the printf conversion at `at` ("%2$-5.2lf"), with its position;
// none where no conversion stands.
std::optional<std::size_t> conversionEnd(std::string_view text, std::size_t at, int& position) {
  std::size_t i = at + 1;
  std::size_t digits = i;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  // At most five digits are taken as a position, so stoi cannot overflow. In "%2$d" the digits end
  // at '$' and the position becomes 2; in "%5d" no '$' follows, so the index stays put and the
  // digits are read again as a width.
  if (digits > i && digits - i < 6 && digits < text.size() && text[digits] == '$') {
    position = std::stoi(std::string(text.substr(i, digits - i)));
    i = digits + 1;
  }
  while (i < text.size() && std::string_view("-+ 0'#").find(text[i]) != std::string_view::npos) ++i;
  const auto number = [&] {
    if (i < text.size() && text[i] == '*') ++i;
    else
      while (i < text.size() && isDigit(text[i])) ++i;
  };
  number();
  if (i < text.size() && text[i] == '.') {
    ++i;
    number();
  }
  // The two-letter lengths come before their one-letter starts: were "l" tried first, "%lld" would
  // stop at the second 'l', which is no conversion letter.
  for (const std::string_view length : {"hh", "ll", "h", "l", "q", "L", "z", "t", "j"}) {
    if (text.substr(i, length.size()) == length) {
      i += length.size();
      break;
    }
  }
  if (i < text.size() && std::string_view("diouxXDOUeEfFgGaAcCsSp@").find(text[i]) != std::string_view::npos) {
    return i + 1;
  }
  return std::nullopt;
}

// Tries a bracketed placeholder first, then "%%", then a reference, then a bare printf conversion.
// References have to come before printf ones, because '#' is a flag and '@' a conversion letter,
// so "%#@folders@" would otherwise yield "%#@" and leave the name in the text.
std::vector<Conversion> conversionsOf(std::string_view text) {
  std::vector<Conversion> out;
  if (text.find('%') == std::string_view::npos) return out;
  auto bracketed = placeholdersOf(text);
  std::erase_if(bracketed, [](const auto& p) { return !p.placeholderText.starts_with("[%"); });
  std::sort(bracketed.begin(), bracketed.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  const auto references = stringsDictReferences(text);
  auto nextBracketed = bracketed.begin();
  auto nextReference = references.begin();
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    while (nextBracketed != bracketed.end() && nextBracketed->range.start + 1 < at) ++nextBracketed;
    while (nextReference != references.end() && nextReference->start < at) ++nextReference;
    if (nextBracketed != bracketed.end() && nextBracketed->range.start + 1 == at) {
      out.push_back({at, nextBracketed->range.end, std::max(nextBracketed->order, 0), std::nullopt});
      at = nextBracketed->range.end - 1;
      continue;
    }
    // An escaped percent sign reads no argument. Stepping onto the second '%' keeps "%%d" from
    // being taken for "%d".
    if (at + 1 < text.size() && text[at + 1] == '%') {
      ++at;
      continue;
    }
    if (nextReference != references.end() && nextReference->start == at) {
      out.push_back({at, nextReference->end, nextReference->position, nextReference->name});
      at = nextReference->end - 1;
      continue;
    }
    int position = 0;
    // A '%' that begins nothing known stays ordinary text and takes no argument number.
    if (const auto end = conversionEnd(text, at, position)) {
      out.push_back({at, *end, position, std::nullopt});
      at = *end - 1;
    }
  }
  return out;
}

std::string bracketed(const std::string& raw) { return bracketNativePlaceholders(raw, NativePlaceholderStyle::stringsFile); }

// Writes texts with the other variables' general forms in their places,
// each conversion without a position given the argument it reads.
struct Composer {
  const KeptStringsDictEntry& entry;
  std::vector<std::string> replaced;
  std::vector<std::string> expanding;  // the variables whose forms are being written
  int next = 1;  // the argument the next conversion outside a form reads

  // `form`: the argument of the variable whose form `text` is; none for the format's own text.
  std::string numbered(std::string_view text, std::optional<int> form, int depth) {
    std::string out;
    std::size_t copied = 0;
    int formNext = form.value_or(0);
    for (const auto& conversion : conversionsOf(text)) {
      out.append(text.substr(copied, conversion.percent - copied));
      copied = conversion.end;
      // An explicit position wins and leaves the counters alone. With the format "%d %#@points@"
      // and the form "%d of %d", the first conversion reads 1 and the reference 2, so the form's
      // conversions read 2 and 3, while the outer counter stands at 3 afterwards.
      const int position = conversion.position != 0 ? conversion.position : form ? formNext++ : next++;
      if (conversion.reference) {
        const auto& name = *conversion.reference;
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) replaced.push_back(name);
        // A reference is never written: one the entry cannot resolve, or one
        // inside its own variable's form, stands for nothing.
        const auto variable = entry.variables.find(name);
        const bool circular = std::find(expanding.begin(), expanding.end(), name) != expanding.end();
        if (variable != entry.variables.end() && !circular && depth < kDeepestForm) {
          // The name is listed only while its form is being written, so the same variable can be
          // expanded again later in the text.
          expanding.push_back(name);
          out += numbered(bracketed(generalForm(variable->second)), position, depth + 1);
          expanding.pop_back();
        }
        continue;
      }
      std::string written(text.substr(conversion.percent, conversion.end - conversion.percent));
      if (conversion.position == 0) written.insert(1, std::to_string(position) + "$");
      out += written;
    }
    out.append(text.substr(copied));
    return out;
  }
};

std::string textMember(const nlohmann::json& kept, const char* member) {
  const auto it = kept.find(member);
  return it != kept.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<KeptStringsDictEntry> keptStringsDictEntry(const TranslationKeyViewModel& key, const std::string& localeId) {
  const auto it = key.customAttributes().find(StringsDictFileImporter::entryAttributeKey(localeId));
  if (it == key.customAttributes().end()) return std::nullopt;
  const auto kept = platform::parseJsonOrDiscarded(it->second);
  // The attribute must parse to an object with a string "format"; anything else counts as no
  // entry. The other members may be absent and then become empty strings.
  if (!kept.is_object() || !kept.contains("format") || !kept["format"].is_string()) return std::nullopt;
  KeptStringsDictEntry entry;
  entry.format = textMember(kept, "format");
  entry.variable = textMember(kept, "variable");
  entry.prefix = textMember(kept, "prefix");
  entry.suffix = textMember(kept, "suffix");
  entry.valueType = textMember(kept, "valueType");
  if (const auto variables = kept.find("variables"); variables != kept.end() && variables->is_object()) {
    for (const auto& [name, members] : variables->items()) {
      // The entry's own variable is left out, so an empty map means there is no second number to
      // replace, which keysWithOnePluralNumber tests.
      if (name == entry.variable || !members.is_object()) continue;
      auto& held = entry.variables[name];
      for (const auto& [member, text] : members.items()) {
        if (text.is_string()) held[member] = text.get<std::string>();
      }
    }
  }
  return entry;
}

// Walks breadth first from the format into the forms of the variables it finds. The first position
// met for a name stays, and a name is queued only on that first meeting, so circular references
// end. If folders has position 1 and its form is "%d %#@points@", the "%d" reads 1 and points gets
// 2.
std::map<std::string, int> stringsDictVariablePositions(const KeptStringsDictEntry& entry) {
  std::map<std::string, int> positions;
  std::vector<std::string> queue;
  int next = 1;
  for (const auto& conversion : conversionsOf(entry.format)) {
    const int position = conversion.position != 0 ? conversion.position : next++;
    if (conversion.reference && positions.emplace(*conversion.reference, position).second) {
      queue.push_back(*conversion.reference);
    }
  }
  // Indexed because the body appends to the queue, which can invalidate iterators.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const auto variable = entry.variables.find(queue[i]);
    if (variable == entry.variables.end()) continue;
    const int own = positions[queue[i]];
    for (const auto& [member, text] : variable->second) {
      if (!isPluralCategory(member)) continue;
      // Each category's form starts again at the variable's own argument.
      int formNext = own;
      for (const auto& conversion : conversionsOf(text)) {
        const int position = conversion.position != 0 ? conversion.position : formNext++;
        if (conversion.reference && positions.emplace(*conversion.reference, position).second) {
          queue.push_back(*conversion.reference);
        }
      }
    }
  }
  return positions;
}

std::string generalForm(const std::map<std::string, std::string>& members) {
  // The order is spelled out because the map sorts by name. With only "one" and "few" present,
  // "few" is returned; with no category at all the result is empty.
  for (const char* category : {"other", "many", "few", "two", "one", "zero"}) {
    if (const auto it = members.find(category); it != members.end()) return it->second;
  }
  return {};
}

OtherFormsInPlace withOtherFormsInPlace(const KeptStringsDictEntry& entry, const std::string& text) {
  if (stringsDictReferences(text).empty()) return {text, {}};
  // One composer serves all the pieces, so the outer counter and the list of names carry over from
  // prefix to suffix.
  Composer composer{entry, {}, {}};
  const auto& format = entry.format;
  const auto prefix = bracketed(entry.prefix);
  const auto suffix = bracketed(entry.suffix);
  // The strict comparison leaves at least one character for the reference and keeps prefix and
  // suffix from overlapping in the format.
  const bool framed = entry.prefix.size() + entry.suffix.size() < format.size() && format.starts_with(entry.prefix) &&
                      format.ends_with(entry.suffix);
  const bool fits = framed && text.size() >= prefix.size() + suffix.size() && text.starts_with(prefix) &&
                    text.ends_with(suffix);
  std::string out;
  if (fits) {
    // The text around the variable's form reads the format's arguments; the
    // form reads its variable's.
    out = composer.numbered(prefix, std::nullopt, 0);
    const auto own = stringsDictReferences(
        std::string_view(format).substr(entry.prefix.size(), format.size() - entry.prefix.size() - entry.suffix.size()));
    // With the prefix "%d: " and a reference without a position, the prefix takes 1 and the
    // variable's form starts at 2; the suffix goes on from 3, however many conversions the form
    // has.
    const int position = own.empty() || own.front().position == 0 ? composer.next++ : own.front().position;
    out += composer.numbered(std::string_view(text).substr(prefix.size(), text.size() - prefix.size() - suffix.size()),
                             position, 0);
    out += composer.numbered(suffix, std::nullopt, 0);
  } else {
    // An edited text: its conversions read the arguments in their order.
    out = composer.numbered(text, std::nullopt, 0);
  }
  return {std::move(out), std::move(composer.replaced)};
}

std::optional<std::vector<TranslationKeyViewModel>> keysWithOnePluralNumber(
    const std::vector<TranslationKeyViewModel>& keys, std::vector<KeyWithOtherFormsInPlace>& changed) {
  static const std::string prefix = StringsDictFileImporter::entryAttributeKey("");
  std::optional<std::vector<TranslationKeyViewModel>> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& attributes = keys[i].customAttributes();
    std::optional<TranslationKeyViewModel> copy;
    bool rewritten = false;
    // The attributes are ordered by name, so those sharing the prefix are adjacent; the rest of
    // each name is the locale id.
    for (auto it = attributes.lower_bound(prefix); it != attributes.end() && it->first.starts_with(prefix); ++it) {
      const std::string localeId = it->first.substr(prefix.size());
      const auto entry = keptStringsDictEntry(keys[i], localeId);
      if (!entry || entry->variables.empty()) continue;
      // Copied once per key and kept across its languages, so that rewrites for several locales
      // gather in the same copy.
      if (!copy) copy = keys[i];
      KeyWithOtherFormsInPlace written{keys[i].id, localeId, {}};
      for (auto& [id, value] : copy->translationValues) {
        if (value.localeId != localeId || !value.variant.empty()) continue;
        auto composed = withOtherFormsInPlace(*entry, value.phrase.string);
        if (composed.text == value.phrase.string) continue;
        value.phrase = AttributedText(std::move(composed.text));
        for (auto& name : composed.variables) {
          if (std::find(written.variables.begin(), written.variables.end(), name) == written.variables.end()) {
            written.variables.push_back(std::move(name));
          }
        }
      }
      if (written.variables.empty()) continue;
      rewritten = true;
      changed.push_back(std::move(written));
    }
    if (!rewritten) continue;
    // The whole list is copied at the first rewritten key, so the result matches the input in size
    // and order.
    if (!out) out = keys;
    (*out)[i] = std::move(*copy);
  }
  return out;
}

}  // namespace tavrine
