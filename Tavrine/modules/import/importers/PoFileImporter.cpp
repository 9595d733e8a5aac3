#include "Tavrine/modules/import/importers/PoFileImporter.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "Tavrine/modules/import/support/TextDecoding.h"
#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {
namespace {

constexpr const char* kTranslatorComments = R"(#\s+.*)";
constexpr const char* kDeveloperComments = R"(#\.\s+.*)";
constexpr const char* kSourceCode = R"(#\:\s+.*)";
constexpr const char* kFlags = R"(#\,\s+.*)";
constexpr const char* kMsgContext = R"(msgctxt (?>".*\s*)*)";
constexpr const char* kMsgId = R"(msgid (?>".*\s*)*)";
constexpr const char* kMsgString = R"(msgstr (?>".*\s*)*)";
constexpr const char* kPluralMsgId = R"(msgid_plural (?>".*\s*)*)";
constexpr const char* kSection = R"(msgid\s+")";

// Compiled once per process; a compiled pattern is immutable and shared.
const icu::RegexPattern* pattern(const std::string& regex, uint32_t flags = 0) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, uint32_t>, std::unique_ptr<icu::RegexPattern>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[{regex, flags}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    slot.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(regex), flags, parseError, status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string extractSubsection(const icu::UnicodeString& text, const std::string& regex, const std::string& indicator) {
  const auto* compiled = pattern(regex);
  if (!compiled) {
    logError("error while extracting subsections from the po file. wholeSection: " + utf8(text) + ", regex: " + regex +
                 ", subsectionIndicatorText: " + indicator,
             nullptr, __FILE__, __func__, __LINE__);
    return {};
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
  if (U_FAILURE(status)) return {};
  std::string result;
  while (matcher->find(status) && U_SUCCESS(status)) {
    auto found = trimWhitespace(utf8(matcher->group(status)));
    found = trimWhitespace(std::string_view(found).substr(std::min(indicator.size(), found.size())));
    if (!result.empty()) result += '\n';
    result += found;
  }
  return result;
}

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
    if (first == std::string_view::npos || line.substr(first, 2) != "#|") {
      out += line;
      if (end < section.size()) out += '\n';
    }
    begin = end + 1;
  }
  return out;
}

}  // namespace

std::string PoFileImporter::unquotePoLines(const std::string& text) {
  if (isBlank(text)) return {};
  std::string out;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + begin, end - begin);
    const bool escapedNewline = line.size() >= 3 && line.substr(line.size() - 3) == "\\n\"";
    if (!line.empty() && line.front() == '"') line.remove_prefix(1);
    if (!line.empty() && line.back() == '"') line.remove_suffix(1);
    if (escapedNewline && line.size() >= 2) line.remove_suffix(2);
    if (!out.empty()) out += '\n';
    out += line;
    begin = end + 1;
  }
  return out;
}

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
          unquotePoLines(extractSubsection(text, "msgstr\\[" + index + "\\] (?>\".*\\s*)*", "msgstr[" + index + "]")));
    }
  }
  return out;
}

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
    const int32_t from = i == 0 ? 0 : starts[i];
    const int32_t to = i + 1 < starts.size() ? starts[i + 1] : text.length();
    icu::UnicodeString part;
    text.extractBetween(from, to, part);
    sections.push_back(trimWhitespace(withoutPreviousValueLines(utf8(part))));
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
    if (entry->messageId.empty()) continue;
    ++counted;
    if (!isUsableKeyName(entry->messageId)) continue;
    const PoComments comments = i == 0 ? PoComments{} : extractComments(sections[i - 1]);
    TranslationKeyViewModel key = factory.key(entry->messageId);
    std::string description;
    if (isNotBlank(comments[1])) description = comments[1];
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
      auto phrase = bracketed(entry->messageString);
      if (base) key.basePhrase = phrase;
      auto value = factory.value(language, singularFormOf(language), std::move(phrase), base);
      key.translationValues.emplace(value.id(), std::move(value));
    }
    keys.push_back(std::move(key));
    ++built;
  }
  file.status = ImportFileStatus::imported(built, counted - built);
  files.push_back(std::move(file));
}

}  // namespace tavrine
