#include "Tavrine/import/importers/PoFileImporter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/translations/keys/KeyIdRules.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {
namespace {

// The C escapes a PO string may hold; an unknown one keeps its backslash.
// Octal and hex escapes give bytes, which are kept only when the whole text
// stays UTF-8 (the caller asks again with `numeric` false otherwise).
void appendDecoded(std::string_view quoted, std::string& out, bool numeric, bool& sawNumeric) {
  std::size_t i = 0;
  while (i < quoted.size()) {
    const auto backslash = quoted.find('\\', i);
    if (backslash == std::string_view::npos || backslash + 1 == quoted.size()) {
      out.append(quoted.substr(i));
      return;
    }
    out.append(quoted.substr(i, backslash - i));
    i = backslash + 1;
    const char e = quoted[i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '"': case '\\': case '\'': case '?': out += e; break;
      case 'x': {
        if (!numeric || i + 1 == quoted.size() || hexDigit(quoted[i + 1]) < 0) {
          out += "\\x";
          break;
        }
        sawNumeric = true;
        int code = 0;
        std::size_t digits = 0;
        while (digits < 2 && i + 1 < quoted.size() && hexDigit(quoted[i + 1]) >= 0) {
          code = code * 16 + hexDigit(quoted[++i]);
          ++digits;
        }
        out += static_cast<char>(code);
        break;
      }
      default:
        if (numeric && e >= '0' && e <= '7') {
          sawNumeric = true;
          int code = e - '0';
          for (int n = 0; n < 2 && i + 1 < quoted.size() && quoted[i + 1] >= '0' && quoted[i + 1] <= '7'; ++n)
            code = code * 8 + (quoted[++i] - '0');
          out += static_cast<char>(code & 0xFF);
        } else {
          out += '\\';
          out += e;
        }
    }
    ++i;
  }
}

// The end of a quoted string that starts after position `from`: the first
// double quote no backslash escapes, or npos.
std::size_t closingQuote(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\\') ++i;
    else if (line[i] == '"') return i;
  }
  return std::string_view::npos;
}

// A loop, not find_first_not_of, which looks each character up in the set with a call.
std::string_view trimmedLeft(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
  return line.substr(first);
}

// The contents of the string literals at the start of `rest` ("a" "b" ...),
// each without its quotes; an unterminated one runs to the end of the line.
void collectLiterals(std::string_view rest, std::vector<std::string_view>& into) {
  rest = trimmedLeft(rest);
  while (!rest.empty() && rest.front() == '"') {
    const auto close = closingQuote(rest, 1);
    if (close == std::string_view::npos) {
      into.push_back(rest.substr(1));
      return;
    }
    into.push_back(rest.substr(1, close - 1));
    rest = trimmedLeft(rest.substr(close + 1));
  }
}

std::string decodeLiterals(const std::vector<std::string_view>& literals) {
  std::string out;
  bool sawNumeric = false;
  for (const auto literal : literals) appendDecoded(literal, out, true, sawNumeric);
  if (sawNumeric && !utf8View(out)) {
    out.clear();
    for (const auto literal : literals) appendDecoded(literal, out, false, sawNumeric);
  }
  return out;
}

using Literals = std::vector<std::string_view>;

// One entry as cut from the text. Reused from entry to entry, so its lists
// keep their room: a file of thousands of entries allocates for a few.
struct PoEntry {
  std::vector<std::string_view> translator, extracted, reference, flags;
  Literals context, id, pluralId, singular;
  // The "#|" lines: the texts a fuzzy entry was made from.
  Literals previousContext, previousId, previousPluralId;
  bool hasContext = false, hasId = false, hasPluralId = false, hasSingular = false;
  std::map<std::size_t, Literals> plurals;
  bool obsolete = false;

  void clear() {
    for (auto* list : {&translator, &extracted, &reference, &flags, &context, &id, &pluralId, &singular,
                       &previousContext, &previousId, &previousPluralId}) {
      list->clear();
    }
    hasContext = hasId = hasPluralId = hasSingular = false;
    plurals.clear();
    obsolete = false;
  }
  bool empty() const {
    return translator.empty() && extracted.empty() && reference.empty() && flags.empty() && previousId.empty() &&
           previousContext.empty() && previousPluralId.empty() && !hasContext && !hasId &&
           !hasPluralId && !hasSingular && plurals.empty() && !obsolete;
  }
  // Starts one of the entry's texts.
  static Literals* open(Literals& list, bool& has) {
    list.clear();
    has = true;
    return &list;
  }
};

std::string joinedLines(const std::vector<std::string_view>& lines) {
  std::string out;
  for (const auto line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

// Cuts the text into entries, handing each to `take` as it ends (`take`
// returns false to stop). A comment, msgctxt or msgid line after an entry's
// msgid starts the next entry; a line that is none of these ends it.
template <class Take>
class PoScanner {
 public:
  PoScanner(std::string_view text, Take take) : text_(text), take_(std::move(take)) {}

  // Whether the text ended where the entry being read was whole (it has its
  // msgid) or none had begun: a text cut there reads as the whole would.
  bool run() {
    std::size_t begin = 0;
    while (begin < text_.size() && !stopped_) {
      auto end = text_.find('\n', begin);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view line = text_.substr(begin, end - begin);
      begin = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      readLine(trimmedLeft(line));
    }
    const bool whole = current_.hasId || current_.empty();
    if (!stopped_) finish();
    return whole;
  }

 private:
  void finish() {
    if (current_.hasId && !stopped_) stopped_ = !take_(current_);
    current_.clear();
    open_ = nullptr;
    openPrevious_ = nullptr;
  }
  void startIfDone() {
    if (current_.hasId) finish();
  }

  void readLine(std::string_view line) {
    if (line.empty()) {
      open_ = nullptr;
      return;
    }
    bool obsolete = false;
    if (line.starts_with("#~")) {
      obsolete = true;
      line = trimmedLeft(line.substr(2));
      if (line.starts_with("|")) return;  // an obsolete entry's previous value
      if (!current_.obsolete) startIfDone();
      current_.obsolete = true;
      if (line.empty()) return;
    }
    if (line.front() == '#') {
      startIfDone();
      open_ = nullptr;
      const auto kind = line.size() > 1 ? line[1] : ' ';
      if (kind != '|') openPrevious_ = nullptr;
      auto text = [&] { return trimmedLeft(line.substr(2)); };
      switch (kind) {
        case '.': current_.extracted.push_back(text()); break;
        case ':': current_.reference.push_back(text()); break;
        case ',': current_.flags.push_back(text()); break;
        case '|': readPrevious(text()); break;
        default:
          if (kind == ' ' || kind == '\t') {
            auto comment = trimmedLeft(line.substr(1));
            while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) comment.remove_suffix(1);
            if (!comment.empty()) current_.translator.push_back(comment);
          }
      }
      return;
    }
    openPrevious_ = nullptr;
    if (line.front() == '"') {
      if (open_) collectLiterals(line, *open_);
      return;
    }
    if (!obsolete && current_.obsolete && current_.hasId) finish();
    std::string_view rest;
    if (keyword(line, "msgctxt", rest)) {
      startIfDone();
      if (obsolete) current_.obsolete = true;
      open_ = PoEntry::open(current_.context, current_.hasContext);
    } else if (keyword(line, "msgid_plural", rest)) {
      open_ = PoEntry::open(current_.pluralId, current_.hasPluralId);
    } else if (keyword(line, "msgid", rest)) {
      startIfDone();
      if (obsolete) current_.obsolete = true;
      open_ = PoEntry::open(current_.id, current_.hasId);
    } else if (keyword(line, "msgstr", rest)) {
      open_ = current_.hasId ? PoEntry::open(current_.singular, current_.hasSingular) : nullptr;
    } else if (line.starts_with("msgstr[")) {
      const auto close = line.find(']');
      std::size_t index = 0;
      bool digits = close != std::string_view::npos && close > 7 && close < 12;
      for (std::size_t i = 7; digits && i < close; ++i) {
        if (line[i] < '0' || line[i] > '9') digits = false;
        else index = index * 10 + static_cast<std::size_t>(line[i] - '0');
      }
      rest = digits ? line.substr(close + 1) : std::string_view();
      open_ = digits && current_.hasId ? &current_.plurals[index] : nullptr;
    } else {
      startIfDone();  // not a PO line: whatever follows is no longer this entry
      return;
    }
    if (open_) collectLiterals(rest, *open_);
  }

  // "#| msgid "...", its context, its plural and their continuation lines.
  void readPrevious(std::string_view line) {
    std::string_view rest;
    if (keyword(line, "msgctxt", rest)) {
      openPrevious_ = &current_.previousContext;
    } else if (keyword(line, "msgid_plural", rest)) {
      openPrevious_ = &current_.previousPluralId;
    } else if (keyword(line, "msgid", rest)) {
      openPrevious_ = &current_.previousId;
    } else if (line.starts_with('"')) {
      rest = line;
    } else {
      openPrevious_ = nullptr;
      return;
    }
    if (openPrevious_) collectLiterals(rest, *openPrevious_);
  }

  // `line` is `name`, white space and a string.
  static bool keyword(std::string_view line, std::string_view name, std::string_view& rest) {
    if (!line.starts_with(name) || line.size() == name.size()) return false;
    const char after = line[name.size()];
    if (after != ' ' && after != '\t' && after != '"') return false;
    rest = line.substr(name.size());
    return true;
  }

  std::string_view text_;
  Take take_;
  PoEntry current_;
  Literals* open_ = nullptr;
  Literals* openPrevious_ = nullptr;
  bool stopped_ = false;
};

template <class Take>
bool scanPo(std::string_view text, Take take) {
  return PoScanner<Take>(text, std::move(take)).run();
}

// Where a large text is cut into parts read at once: at a line that starts
// an entry (a comment or msgid after a blank line) past each even share.
// A part ends where the next begins; one that ends inside an entry makes
// the text be read whole after all.
std::vector<std::size_t> partStarts(std::string_view text, std::size_t parts) {
  std::vector<std::size_t> starts{0};
  for (std::size_t p = 1; p < parts; ++p) {
    std::size_t at = std::max(starts.back() + 1, text.size() / parts * p);
    bool blankBefore = false;
    std::size_t found = std::string_view::npos;
    while (at < text.size()) {
      at = text.find('\n', at);
      if (at == std::string_view::npos) break;
      const std::size_t line = ++at;
      const std::string_view rest = text.substr(line, 8);
      const bool blank = rest.empty() || rest[0] == '\n' || rest.starts_with("\r\n");
      if (blankBefore && !blank &&
          ((rest[0] == '#' && rest.size() > 1 && rest[1] != '~' && rest[1] != '|') || rest.starts_with("msgid ") ||
           rest.starts_with("msgctxt"))) {
        found = line;
        break;
      }
      blankBefore = blank;
    }
    if (found == std::string_view::npos) break;
    starts.push_back(found);
  }
  return starts;
}

// Files this large are read in parts on several threads.
constexpr std::size_t kPartedBytes = 1 << 20;

std::string_view contextAttribute(UnrealTextCollapseMode mode) {
  switch (mode) {
    case UnrealTextCollapseMode::identicalTextIdentityAndSourceText: return "unreal_engine_id";
    case UnrealTextCollapseMode::identicalNamespaceAndSourceText: return "unreal_engine_namespace";
    default: return "message_context";
  }
}

std::optional<std::string> decodePo(std::string_view bytes, SupportedFileEncoding encoding) {
  switch (encoding) {
    case SupportedFileEncoding::utf8: return decodeUtf8(bytes);
    case SupportedFileEncoding::utf16BE: return decodeUtf16(bytes, true);
    case SupportedFileEncoding::utf16LE: return decodeUtf16(bytes, false);
    case SupportedFileEncoding::notApplicable: break;
  }
  return decodeUtf16(bytes, true);
}

// The category of each msgstr index: the file's Plural-Forms formula
// evaluated at the whole numbers of each of the language's categories, or
// without a usable formula, the formula the PO generator writes. A formula
// whose forms are not the language's categories (msgstr[0] for 1 alone in
// Russian, whose `one` also holds 21) is kept, so that the export writes the
// forms under it again.
struct PluralIndexes {
  std::vector<std::pair<PluralForm, std::size_t>> read;
  std::string keptFormula;
  // Indexes of the kept formula that no category may show (Welsh msgstr[3],
  // for 8 and 11 alone): their texts are kept on the key for the PO export.
  std::vector<std::size_t> keptApart;
};

PluralIndexes pluralIndexes(const std::string& header, const KnownLanguage& language) {
  PluralIndexes out;
  const auto field = header.find("Plural-Forms:");
  if (field != std::string::npos) {
    const auto lineEnd = header.find('\n', field);
    std::string formula = header.substr(field + 13, lineEnd == std::string::npos ? std::string::npos : lineEnd - field - 13);
    formula = std::string(trimmingWhiteSpaceAndNewlines(formula));
    if (const auto forms = gettextFormulaForms(formula, language); forms && !forms->read.empty()) {
      const auto indexes = static_cast<std::size_t>(
          std::count_if(forms->categoryOfIndex.begin(), forms->categoryOfIndex.end(), [](const auto& form) { return form.has_value(); }));
      const bool keptFormula = !forms->exact || forms->read.size() > indexes || forms->unreachedIndex;
      if (forms->exact && keptFormula) {
        // Fewer forms than the language has categories (French "n > 1"): each
        // form is the one category it is written from, and the file's formula
        // is kept, so no category gets a copy the file did not write. So is a
        // formula with an index no whole number reaches, whose form it holds.
        for (std::size_t i = 0; i < forms->categoryOfIndex.size(); ++i) {
          if (const auto form = forms->categoryOfIndex[i]) out.read.emplace_back(*form, i);
        }
      } else {
        out.read = forms->read;
      }
      if (keptFormula) {
        for (std::size_t i = 0; i < forms->categoryOfIndex.size(); ++i) {
          if (!forms->categoryOfIndex[i]) out.keptApart.push_back(i);
        }
        out.keptFormula = std::move(formula);
      }
      return out;
    }
  }
  const auto rule = gettextPluralRule(language.localeId);
  for (std::size_t i = 0; i < rule.forms.size(); ++i) out.read.emplace_back(rule.forms[i], i);
  return out;
}

std::string bracketed(const std::string& text) { return bracketNativePlaceholders(text, NativePlaceholderStyle::printf); }

}  // namespace

std::string PoFileImporter::pluralFormsAttribute(std::string_view localeId) {
  return "po_plural_forms_" + std::string(localeId);
}

std::string PoFileImporter::pluralIndexAttribute(std::string_view localeId, std::size_t index) {
  return "po_msgstr_" + std::to_string(index) + "_" + std::string(localeId);
}

std::string PoFileImporter::poKeyName(std::string_view messageContext, std::string_view messageId) {
  std::string name(messageContext);
  name += kContextSeparator;
  name += messageId;
  return name;
}

std::string PoFileImporter::messageIdOf(std::string_view keyName, std::string_view messageContext) {
  if (!messageContext.empty() && keyName.size() >= messageContext.size() + kContextSeparator.size() &&
      keyName.starts_with(messageContext) && keyName.substr(messageContext.size()).starts_with(kContextSeparator)) {
    keyName.remove_prefix(messageContext.size() + kContextSeparator.size());
  }
  return std::string(keyName);
}

std::string PoFileImporter::unquotePoLines(const std::string& text) {
  if (isBlank(text)) return {};
  Literals literals;
  std::string_view rest(text);
  while (!rest.empty()) {
    auto end = rest.find('\n');
    auto line = trimmedLeft(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '"') {
      collectLiterals(line, literals);
    } else {
      literals.push_back(line);  // not a quoted string: taken as it stands
    }
  }
  return decodeLiterals(literals);
}

void PoFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                                std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const {
  // UTF-8 is read in place; the other encodings are turned into UTF-8 first.
  std::optional<std::string> converted;
  std::string_view text;
  if (file.fileSpecs.fileEncoding == SupportedFileEncoding::utf8) {
    text = utf8View(file.fileContents).value_or(std::string_view());
  } else {
    converted = decodePo(file.fileContents, file.fileSpecs.fileEncoding);
    if (converted) text = *converted;
  }
  if (text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  // The header is looked for first (it is the first entry in any usual
  // file), as the plural forms of every entry depend on it.
  std::string header;
  scanPo(text, [&](const PoEntry& entry) {
    if (entry.obsolete || entry.hasContext || !entry.hasSingular || !decodeLiterals(entry.id).empty()) return true;
    header = decodeLiterals(entry.singular);
    return false;
  });
  const auto indexes = pluralIndexes(header, language);
  const auto formulaAttribute = pluralFormsAttribute(language.localeId);
  const auto contextName = std::string(contextAttribute(file.fileSpecs.unrealTextCollapseMode));
  // Room for one key per line that begins with msgid, so the keys are not
  // moved as the list grows.
  std::size_t msgids = text.starts_with("msgid ") ? 1 : 0;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data();
       (at = static_cast<const char*>(::memmem(at, static_cast<std::size_t>(end - at), "\nmsgid ", 7))) != nullptr;
       ++at) {
    ++msgids;
  }
  keys.reserve(keys.size() + msgids);
  // One date for the file's keys and values: reading the clock for each key took about a thirtieth of an import.
  const KeyFactory factory{context};
  const auto imported = factory.language(language);
  const bool base = imported.base;
  const auto singular = imported.singular;
  struct Counts {
    int counted = 0;
    int built = 0;
    int obsolete = 0;
    bool whole = true;
  };
  const auto read = [&](std::string_view part, std::vector<TranslationKeyViewModel>& out, Counts& into) {
    into.whole = scanPo(part, [&](const PoEntry& entry) {
      if (entry.obsolete) {
        ++into.obsolete;
        return true;
      }
      auto id = decodeLiterals(entry.id);
      if (id.empty()) return true;  // the header, or an entry without a source text
      ++into.counted;
      // gettext tells entries apart by context and msgid: each pair is a key.
      auto messageContext = entry.hasContext ? decodeLiterals(entry.context) : std::string();
      if (isNotBlank(messageContext)) id = poKeyName(messageContext, id);
      if (!utf8View(id)) return true;
      TranslationKeyViewModel key = factory.key(std::move(id));
      // A long msgid (a program's help text) is kept whole as the name; the
      // document id the store bounds is a prefix with a digest.
      if (key.id.size() > maxDocumentIdBytes) key.id = boundedKeyId(key.id);
      std::string description = joinedLines(entry.extracted);
      if (!entry.translator.empty()) {
        if (!description.empty()) description += '\n';
        description += joinedLines(entry.translator);
      }
      key.description = AttributedText(std::move(description));
      if (isNotBlank(messageContext)) key.mutableCustomAttributes().emplace(contextName, std::move(messageContext));
      if (!entry.translator.empty())
        key.mutableCustomAttributes().emplace(std::string(translatorCommentAttributeKey), joinedLines(entry.translator));
      if (!entry.reference.empty()) key.mutableCustomAttributes().emplace("source_code_ref", joinedLines(entry.reference));
      if (!entry.flags.empty()) key.mutableCustomAttributes().emplace("translation_flags", joinedLines(entry.flags));
      for (const auto& [attribute, literals] : {std::pair{previousContextAttributeKey, &entry.previousContext},
                                                std::pair{previousIdAttributeKey, &entry.previousId},
                                                std::pair{previousPluralIdAttributeKey, &entry.previousPluralId}}) {
        if (!literals->empty()) key.mutableCustomAttributes().emplace(std::string(attribute), decodeLiterals(*literals));
      }
      if (entry.hasPluralId) {
        if (auto pluralId = decodeLiterals(entry.pluralId); pluralId != key.key.string) {
          key.mutableCustomAttributes().emplace("msgid_plural", std::move(pluralId));
        }
      }
      if (!entry.plurals.empty()) {
        key.isPlural = true;
        if (!indexes.keptFormula.empty()) key.mutableCustomAttributes().emplace(formulaAttribute, indexes.keptFormula);
        for (const auto& [form, index] : indexes.read) {
          const auto it = entry.plurals.find(index);
          if (it == entry.plurals.end()) continue;
          // An empty form is untranslated in gettext: the key has no value there.
          auto text = decodeLiterals(it->second);
          if (text.empty()) continue;
          auto value = factory.value(imported, form, bracketed(text), base);
          key.translationValues.insert_or_assign(value.id(), std::move(value));
        }
        for (const auto index : indexes.keptApart) {
          const auto it = entry.plurals.find(index);
          if (it == entry.plurals.end()) continue;
          if (auto text = decodeLiterals(it->second); !text.empty()) {
            key.mutableCustomAttributes().emplace(pluralIndexAttribute(language.localeId, index), bracketed(text));
          }
        }
        factory.setPluralBasePhrase(key, imported);
      } else {
        auto phrase = bracketed(entry.hasSingular ? decodeLiterals(entry.singular) : std::string());
        if (base) key.basePhrase = AttributedText(phrase);
        auto value = factory.value(imported, singular, std::move(phrase), base);
        key.translationValues.emplace(value.id(), std::move(value));
      }
      out.push_back(std::move(key));
      ++into.built;
      return true;
    });
  };
  // A large file in parts on a few threads, each part's keys after those of
  // the part before; the first part's go straight into the list.
  const std::size_t threads = importThreads();
  const auto starts = text.size() >= kPartedBytes && threads > 1 ? partStarts(text, threads) : std::vector<std::size_t>{0};
  std::vector<Counts> counts(starts.size());
  std::vector<std::vector<TranslationKeyViewModel>> later(starts.size() - 1);
  const std::size_t keysBefore = keys.size();
  runOnThreads(starts.size(), [&](std::size_t p) {
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : text.size();
    read(text.substr(starts[p], end - starts[p]), p == 0 ? keys : later[p - 1], counts[p]);
  });
  if (std::all_of(counts.begin(), counts.end() - 1, [](const Counts& part) { return part.whole; })) {
    std::size_t total = keys.size();
    for (const auto& part : later) total += part.size();
    keys.reserve(total);
    for (std::size_t p = 1; p < starts.size(); ++p) {
      std::move(later[p - 1].begin(), later[p - 1].end(), std::back_inserter(keys));
      counts[0].counted += counts[p].counted;
      counts[0].built += counts[p].built;
      counts[0].obsolete += counts[p].obsolete;
    }
  } else {
    // A cut fell inside an entry: the file is read again, whole.
    keys.resize(keysBefore);
    counts[0] = Counts{};
    read(text, keys, counts[0]);
  }
  const int counted = counts[0].counted;
  const int built = counts[0].built;
  const int obsolete = counts[0].obsolete;
  file.status = ImportFileStatus::imported(built, counted - built + obsolete);
  if (obsolete > 0) {
    file.status.skippedEntries.push_back(std::to_string(obsolete) + " obsolete entr" + (obsolete == 1 ? "y" : "ies") +
                                         " (#~), which are no live keys");
  }
  files.push_back(std::move(file));
}

}  // namespace tavrine
