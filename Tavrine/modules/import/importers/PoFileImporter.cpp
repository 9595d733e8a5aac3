/*
 * Turns a PO catalogue into translation keys, one for each usable msgid. The decoded text is cut
 * at its msgid lines, regular expressions pull the quoted lines of each keyword out of a slice,
 * and the C escapes in them are then resolved. Comments and msgctxt stand above their msgid and so
 * fall at the end of the slice before, which is why an entry is built from two neighbouring
 * slices. Compiled patterns are shared by the whole process behind a lock.
 */
#include "Tavrine/modules/import/importers/PoFileImporter.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "Tavrine/modules/import/support/TextDecoding.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {
namespace {

// The whitespace required after the marker keeps the comment kinds apart: "#: main.c" does not
// match here, because a colon follows the hash.
constexpr const char* kTranslatorComments = R"(#\s+.*)";
constexpr const char* kDeveloperComments = R"(#\.\s+.*)";
constexpr const char* kSourceCode = R"(#\:\s+.*)";
constexpr const char* kFlags = R"(#\,\s+.*)";
// A keyword and its string may be parted by any run of spaces and tabs, as
// gettext allows; with exactly one space an indented catalogue read as empty.
constexpr const char* kMsgContext = R"(msgctxt[ \t]+(?>".*\s*)*)";
// Takes the keyword and the run of quoted lines after it, ending at the first line that does not
// open with a quote. The blank required after msgid keeps msgid_plural out, just as msgstr does
// not match msgstr[0]. The atomic group stops the engine from backtracking into lines it has
// already taken.
constexpr const char* kMsgId = R"(msgid[ \t]+(?>".*\s*)*)";
constexpr const char* kMsgString = R"(msgstr[ \t]+(?>".*\s*)*)";
constexpr const char* kPluralMsgId = R"(msgid_plural[ \t]+(?>".*\s*)*)";
constexpr const char* kSection = R"(msgid\s+")";

// Compiled once per process; a compiled pattern is immutable and shared.
const icu::RegexPattern* pattern(const std::string& regex, uint32_t flags = 0) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, uint32_t>, std::unique_ptr<icu::RegexPattern>> cache;
  std::lock_guard lock(mutex);
  // The flags are part of the key, since the same expression compiled with other flags is another
  // pattern. Entries are never erased, so the returned pointer stays valid after the lock is
  // released.
  auto& slot = cache[{regex, flags}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    slot.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(regex), flags, parseError, status));
    // A failed compile leaves the slot null: the caller gets null, and the next call tries again.
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// Joins all matches of the pattern with line breaks, each without its leading indicator and outer
// whitespace. "#. Title" with the indicator "#." gives "Title". The indicator is cut by length and
// not compared, so it must be exactly what the pattern matches first. No match gives an empty
// string.
std::string extractSubsection(const icu::UnicodeString& text, const std::string& regex, const std::string& indicator) {
  const auto* compiled = pattern(regex);
  if (!compiled) {
    logError("error while extracting subsections from the po file. wholeSection: " + toUtf8(text) + ", regex: " + regex +
                 ", subsectionIndicatorText: " + indicator,
             nullptr, __FILE__, __func__, __LINE__);
    return {};
  }
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to the text without copying it, so the text has to outlive the matcher.
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  if (U_FAILURE(status)) return {};
  std::string result;
  while (matcher->find(status) && U_SUCCESS(status)) {
    auto found = trimWhitespace(toUtf8(matcher->group(status)));
    found = trimWhitespace(std::string_view(found).substr(std::min(indicator.size(), found.size())));
    if (!result.empty()) result += '\n';
    result += found;
  }
  return result;
}

// The position in this list is the n of msgstr[n]. For a language with the forms one and other,
// msgstr[0] is stored as one and msgstr[1] as other.
std::vector<PluralForm> sortedPluralForms(const KnownLanguage& language) {
  auto forms = pluralForms(language.baseLanguage);
  std::sort(forms.begin(), forms.end());  // zero, one, two, few, many, other by weight
  return forms;
}

std::string bracketed(const std::string& text) { return bracketPlaceholders(text, detectPrintfStylePlaceholders(text)); }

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

// Starts of the sections: every msgid line, except those of previous-value
// comments ("#| msgid ..."), which describe an older text, not an entry.
std::vector<int32_t> sectionStarts(const icu::UnicodeString& text) {
  std::vector<int32_t> starts;
  const auto* compiled = pattern(kSection, UREGEX_CASE_INSENSITIVE);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    // Walks back to the start of the line, because the match begins at the keyword and what
    // precedes it tells a previous-value comment from an entry.
    int32_t lineStart = start;
    while (lineStart > 0 && text.charAt(lineStart - 1) != u'\n') --lineStart;
    icu::UnicodeString prefix;
    text.extractBetween(lineStart, start, prefix);
    if (prefix.trim().startsWith(u"#|")) continue;
    starts.push_back(start);
  }
  return starts;
}

// Previous-value comments ("#| msgid ...") describe an older text; their
// keywords must not be read as the entry's own.
std::string withoutPreviousValueLines(const std::string& section) {
  if (section.find("#|") == std::string::npos) return section;
  std::string out;
  std::size_t begin = 0;
  while (begin < section.size()) {
    auto end = section.find('\n', begin);
    if (end == std::string::npos) end = section.size();
    const std::string_view line(section.data() + begin, end - begin);
    const auto first = line.find_first_not_of(" \t");
    // Compares after the indentation, so indented "#|" lines are dropped too, along with their
    // quoted continuation lines, which carry the same marker.
    if (first == std::string_view::npos || line.substr(first, 2) != "#|") {
      out += line;
      if (end < section.size()) out += '\n';
    }
    begin = end + 1;
  }
  return out;
}

}  // namespace

namespace {

// The C escapes a PO string may hold; an unknown one keeps its backslash.
// Octal and hex escapes give bytes, which are kept only when the whole text
// stays UTF-8 (the caller asks again with `numeric` false otherwise).
void appendDecoded(std::string_view quoted, std::string& out, bool numeric, bool& sawNumeric) {
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    // A backslash at the very end has nothing to escape and is kept as a plain character.
    if (c != '\\' || i + 1 == quoted.size()) {
      out += c;
      continue;
    }
    const char e = quoted[++i];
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
        // At most two hex digits are read, so \x41B gives "A" followed by a plain "B".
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
          // Up to three octal digits make one byte: \303 is 3*64 + 0*8 + 3 = 195. The mask below
          // matters for values above 255, such as \777, which is 511 and becomes 255.
          for (int n = 0; n < 2 && i + 1 < quoted.size() && quoted[i + 1] >= '0' && quoted[i + 1] <= '7'; ++n)
            code = code * 8 + (quoted[++i] - '0');
          out += static_cast<char>(code & 0xFF);
        } else {
          out += '\\';
          out += e;
        }
    }
  }
}

// The end of a quoted string that starts after position `from`: the first
// double quote no backslash escapes, or npos.
std::size_t closingQuote(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size(); ++i) {
    // Skips the escaped character as well, so in "a\"b" the inner quote is passed over and the
    // last one is found.
    if (line[i] == '\\') ++i;
    else if (line[i] == '"') return i;
  }
  return std::string_view::npos;
}

std::string unquote(const std::string& text, bool numeric, bool& sawNumeric) {
  std::string out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + begin, end - begin);
    begin = end + 1;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.front() != '"') {
      appendDecoded(line, out, numeric, sawNumeric);  // not a quoted string: taken as it stands
      continue;
    }
    const auto close = closingQuote(line, 1);
    // Text after the closing quote is ignored. Without a closing quote the rest of the line is
    // taken.
    appendDecoded(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1), out, numeric,
                  sawNumeric);
  }
  return out;
}

}  // namespace

// The quoted strings of one keyword are concatenated, as gettext reads them:
// a line break in the text is the escape \n, not the break between lines.
std::string PoFileImporter::unquotePoLines(const std::string& text) {
  if (isBlank(text)) return {};
  bool sawNumeric = false;
  auto out = unquote(text, true, sawNumeric);
  // Numeric escapes may spell UTF-8 byte by byte: \303\251 becomes the two bytes of "é". A lone
  // \351 is not valid UTF-8, so the whole text is decoded again with its numeric escapes left as
  // written.
  if (sawNumeric && !decodeUtf8(out)) out = unquote(text, false, sawNumeric);
  return out;
}

// The pluralMessages stay empty unless msgstr[0] occurs, and importFile tells plural entries from
// singular ones by that. Otherwise there are exactly pluralCount of them, with an empty string for
// each index the section lacks.
std::optional<MsgIdAndStrings> PoFileImporter::extractMsgIdAndStrings(const std::string& section,
                                                                      std::size_t pluralCount) {
  if (isBlank(section)) return std::nullopt;
  const auto text = icu::UnicodeString::fromUTF8(section);
  MsgIdAndStrings out;
  out.messageId = unquotePoLines(extractSubsection(text, kMsgId, "msgid"));
  out.messageString = unquotePoLines(extractSubsection(text, kMsgString, "msgstr"));
  out.pluralMessageId = unquotePoLines(extractSubsection(text, kPluralMsgId, "msgid_plural"));
  if (section.find("msgstr[0]") != std::string::npos) {
    for (std::size_t n = 0; n < pluralCount; ++n) {
      const auto index = std::to_string(n);
      out.pluralMessages.push_back(
          unquotePoLines(extractSubsection(text, "msgstr\\[" + index + "\\][ \\t]+(?>\".*\\s*)*", "msgstr[" + index + "]")));
    }
  }
  return out;
}

// The slots are fixed and importFile reads them by number: 0 translator comments, 1 developer
// comments, 2 source references, 3 flags, 4 message context. Only the context is a quoted string
// and needs unquoting.
PoComments PoFileImporter::extractComments(const std::string& section) {
  PoComments comments;
  if (isBlank(section)) return comments;
  const auto text = icu::UnicodeString::fromUTF8(section);
  comments[0] = extractSubsection(text, kTranslatorComments, "#");
  comments[1] = extractSubsection(text, kDeveloperComments, "#.");
  comments[2] = extractSubsection(text, kSourceCode, "#:");
  comments[3] = extractSubsection(text, kFlags, "#,");
  comments[4] = unquotePoLines(extractSubsection(text, kMsgContext, "msgctxt"));
  return comments;
}

void PoFileImporter::importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                                std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const {
  std::string decoded = decodePo(file.fileContents, file.fileSpecs.fileEncoding).value_or(std::string());
  if (file.fileSpecs.newLine == NewLine::windowsStyle) {
    std::string unix;
    unix.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      // Drops a carriage return only in front of a line feed; a lone one is part of the text.
      if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
      unix += decoded[i];
    }
    decoded = std::move(unix);
  }
  const auto forms = sortedPluralForms(language);
  if (isBlank(decoded)) {
    file.status = ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead);
    files.push_back(std::move(file));
    return;
  }
  const auto text = icu::UnicodeString::fromUTF8(decoded);
  auto starts = sectionStarts(text);
  std::vector<std::string> sections;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // The first slice also takes whatever stands before the first msgid. Starts at 120 and 300 in
    // a text of 500 units give the slices 0 to 300 and 300 to 500.
    const int32_t from = i == 0 ? 0 : starts[i];
    const int32_t to = i + 1 < starts.size() ? starts[i + 1] : text.length();
    icu::UnicodeString part;
    text.extractBetween(from, to, part);
    sections.push_back(trimWhitespace(withoutPreviousValueLines(toUtf8(part))));
  }
  int counted = 0;
  int built = 0;
  const bool base = context.baseLanguage && *context.baseLanguage == language;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    KeyFactory factory{context};
    const auto entry = extractMsgIdAndStrings(sections[i], forms.size());
    if (!entry) {
      ++counted;
      continue;
    }
    // An empty msgid marks the catalogue header, which is no entry and so is not counted as
    // skipped either.
    if (entry->messageId.empty()) continue;
    ++counted;
    if (!isUsableKeyName(entry->messageId)) continue;
    // A slice begins at its msgid, so the comments and context written above that msgid are at the
    // end of the previous slice.
    const PoComments comments = i == 0 ? PoComments{} : extractComments(sections[i - 1]);
    TranslationKeyViewModel key = factory.key(entry->messageId);
    std::string description;
    if (isNotBlank(comments[1])) description = comments[1];
    // Developer comments come first and translator comments follow on a new line; either may be
    // missing.
    if (isNotBlank(comments[0])) description += (description.empty() ? "" : "\n") + comments[0];
    key.description = AttributedText(std::move(description));
    if (isNotBlank(comments[4]))
      key.customAttributes.emplace(contextAttribute(file.fileSpecs.unrealTextCollapseMode), comments[4]);
    if (isNotBlank(comments[2])) key.customAttributes.emplace("source_code_ref", comments[2]);
    if (isNotBlank(comments[3])) key.customAttributes.emplace("translation_flags", comments[3]);
    if (!entry->pluralMessages.empty()) {
      key.isPlural = true;
      for (std::size_t n = 0; n < entry->pluralMessages.size() && n < forms.size(); ++n) {
        auto value = factory.value(language, forms[n], bracketed(entry->pluralMessages[n]), base);
        key.translationValues.insert_or_assign(value.id(), std::move(value));
      }
      factory.setPluralBasePhrase(key, language);
    } else {
      // A singular entry has one value, in the language's singular form. In the base language its
      // text also becomes the key's base phrase.
      auto phrase = bracketed(entry->messageString);
      if (base) key.basePhrase = phrase;
      auto value = factory.value(language, singularFormOf(language), std::move(phrase), base);
      key.translationValues.emplace(value.id(), std::move(value));
    }
    keys.push_back(std::move(key));
    ++built;
  }
  // The second number is the skipped entries: 10 counted with 8 built reports 2.
  file.status = ImportFileStatus::imported(built, counted - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
