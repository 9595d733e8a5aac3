/*
 * Answers questions about file types from four constant tables that are scanned front to back:
 * facts by type, parents by identifier, and identifiers by extension and by MIME name. An
 * extension or a MIME name leads to an identifier, and conformsTo climbs from an identifier
 * through its parents, so a caller can tell which broader type a file falls under. Only string
 * equality ties the tables together, so an identifier must be spelled alike in each table that
 * uses it. The tables are constant and their views point at string literals, so a caller may keep
 * what it is given.
 */
#include "Tavrine/import/model/FileTypeCatalog.h"

#include <array>
#include <utility>

namespace tavrine {
namespace {

using U = SupportedFileUti;

// Ties the facts to the type itself, so that a lookup does not depend on the numeric values of the
// enum.
struct Row {
  U type;
  FileTypeFacts facts;
};

// The system types the table names by their identifiers.
constexpr std::string_view kText = "public.text", kPlain = "public.plain-text", kXml = "public.xml",
                           kJson = "public.json", kDelimited = "public.delimited-values-text",
                           kCsv = "public.comma-separated-values-text", kTsv = "public.tab-separated-values-text",
                           kPlist = "com.apple.xml-property-list", kJpeg = "public.jpeg";

// The unsupported row must stay first, because facts() falls back to kRows[0]. The order of the
// other rows is the order of knownCases(), which is promised to be declaration order, so a new
// type goes in at its place in the enum. Two types may share an identifier: jpeg and jpeg2000 have
// equal facts, so going back from public.jpeg to a type depends on the order in which candidates
// are tried. The size is written out; a row beyond it does not compile, while too large a size
// would leave blank rows at the end.
constexpr std::array<Row, 39> kRows{{
    {U::unsupported, {"", "mfdinfuewjdfn8yehwdbfnvm,cs", "txt", "text/plain", "icon_file_unknown"}},
    {U::pages, {"com.apple.iwork.pages.pages", "com.apple.iwork.pages.pages", "pages", "application/vnd.apple.pages", "icon_file_pages"}},
    {U::word, {"org.openxmlformats.wordprocessingml.document", "org.openxmlformats.wordprocessingml.document", "docx",
               "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "icon_file_word"}},
    {U::powerPoint, {"org.openxmlformats.presentationml.presentation", "org.openxmlformats.presentationml.presentation",
                     "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation", "icon_file_ppt"}},
    {U::keynote, {"com.apple.iwork.keynote.key", "com.apple.iwork.keynote.key", "key", "application/vnd.apple.keynote", "icon_file_keynote"}},
    {U::numbers, {"com.apple.iwork.numbers.numbers", "com.apple.iwork.numbers.numbers", "numbers", "application/vnd.apple.numbers", "icon_file_numbers"}},
    {U::pdf, {"com.adobe.pdf", "com.adobe.pdf", "pdf", "application/pdf", "icon_file_pdf"}},
    {U::png, {"public.png", "public.png", "png", "image/png", "icon_file_image"}},
    {U::jpeg, {kJpeg, kJpeg, "jpg", "image/jpeg", "icon_file_image"}},
    {U::jpeg2000, {kJpeg, kJpeg, "jpg", "image/jpeg", "icon_file_image"}},
    {U::svg, {"public.svg-image", "public.svg-image", "svg", "image/svg+xml", "icon_file_image"}},
    {U::tiff, {"public.tiff", "public.tiff", "tiff", "image/tiff", "icon_file_image"}},
    {U::appleStrings, {"com.apple.xcode.strings-text", "com.apple.xcode.strings-text", "strings", "application/xcode", "icon_file_apple"}},
    {U::appleStringsDict, {"com.apple.xcode.strings-dictionary", "com.apple.xcode.strings-dictionary", "stringsdict", "application/xcode", "icon_file_apple"}},
    {U::xcodeStringCatalog, {"com.apple.xcode.xcstrings", "com.apple.xcode.xcstrings", "xcstrings", "application/xcode", "icon_file_apple"}},
    {U::text, {kText, kText, "txt", "text/plain", "icon_file_text"}},
    {U::plainText, {kPlain, kPlain, "txt", "text/plain", "icon_file_text"}},
    {U::utf8PlainText, {"public.utf8-plain-text", "public.utf8-plain-text", "txt", "text/plain", "icon_file_text"}},
    {U::utf16ExternalPlainText, {"public.utf16-external-plain-text", "public.utf16-external-plain-text", "txt", "text/plain", "icon_file_text"}},
    {U::utf16PlainText, {"public.utf16-plain-text", "public.utf16-plain-text", "txt", "text/plain", "icon_file_text"}},
    {U::delimitedText, {kDelimited, kDelimited, "csv", "text/csv", "icon_file_text"}},
    {U::commaSeperatedText, {kCsv, kCsv, "csv", "text/csv", "icon_file_csv"}},
    {U::tabSeparatedText, {kTsv, kTsv, "tsv", "text/tab-separated-values", "icon_file_csv"}},
    {U::utf8TabSeparatedText, {"public.utf8-tab-separated-values-text", "public.utf8-tab-separated-values-text", "tsv",
                               "text/tab-separated-values", "icon_file_csv"}},
    {U::rtf, {"public.rtf", "public.rtf", "rtf", "application/rtf", "icon_file_text"}},
    {U::xml, {kXml, kXml, "xml", "application/xml", "icon_file_flat"}},
    {U::xliff, {"public.xliff", "public.xliff", "xliff", "application/xliff+xml", "icon_file_xliff"}},
    {U::resw, {"public.resw", "public.resw", "resw", "application/visualstudio+xml", "icon_file_visual_studio"}},
    {U::json, {kJson, kJson, "json", "application/json", "icon_file_flat"}},
    {U::xmlPropertyList, {kPlist, kPlist, "plist", "application/propertylist+xml", "icon_file_xml"}},
    {U::excel, {"org.openxmlformats.spreadsheetml.sheet", "org.openxmlformats.spreadsheetml.sheet", "xlsx",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "icon_file_excel"}},
    {U::portableObject, {"public.po", "public.po", "po", "application/po", "icon_file_object"}},
    {U::audioFile, {"public.audio", "public.audio", "", "application/octet-stream", "icon_file_audio"}},
    {U::videoFile, {"public.video", "public.video", "", "application/octet-stream", "icon_file_video"}},
    {U::fontFile, {"public.font", "public.font", "", "application/octet-stream", "icon_file_font"}},
    {U::folder, {"public.folder", "public.folder", "", "", "icon_file_folder"}},
    // The one case whose two types differ: file URLs match as URLs by content type.
    {U::fileUrl, {"public.file-url", "public.url", "", "", "icon_file_flat"}},
    {U::unrealEngineAsset, {"com.unrealengine.unrealeditor.content.asset", "com.unrealengine.unrealeditor.content.asset",
                            "uasset", "application/vnd.unrealengine.unrealeditor", "icon_file_unreal"}},
    {U::unityAssetYamlBased, {"com.unity.unity.asset", "com.unity.unity.asset", "asset", "application/vnd.unity", "icon_file_unity"}},
}};

// Child -> parent declarations; an identifier may have several parents.
constexpr std::array<std::pair<std::string_view, std::string_view>, 34> kParents{{
    {kPlain, kText},
    {"public.utf8-plain-text", kPlain},
    {"public.utf16-external-plain-text", kPlain},
    {"public.utf16-plain-text", kPlain},
    {kDelimited, kText},
    {kCsv, kDelimited},
    {kTsv, kDelimited},
    {"public.utf8-tab-separated-values-text", kTsv},
    {"public.rtf", kText},
    {kXml, kText},
    {kJson, kText},
    {kPlist, kXml},
    {kPlist, "com.apple.property-list"},
    {"public.xliff", kXml},
    {"public.resw", kXml},
    {"public.po", kText},
    {"com.apple.xcode.strings-text", kText},
    {"com.apple.xcode.strings-dictionary", kPlist},
    {"com.apple.xcode.xcstrings", kJson},
    {"org.openxmlformats.spreadsheetml.sheet", "public.spreadsheet"},
    {"com.apple.iwork.numbers.numbers", "public.spreadsheet"},
    {"org.openxmlformats.wordprocessingml.document", "public.composite-content"},
    {"com.apple.iwork.pages.pages", "public.composite-content"},
    {"org.openxmlformats.presentationml.presentation", "public.presentation"},
    {"com.apple.iwork.keynote.key", "public.presentation"},
    {"public.png", "public.image"},
    {kJpeg, "public.image"},
    {"public.tiff", "public.image"},
    {"public.svg-image", "public.image"},
    {"com.adobe.pdf", "public.composite-content"},
    {"public.yaml", kText},
    {"com.unity.unity.asset", "public.yaml"},
    {"com.unrealengine.unrealeditor.content.asset", "public.data"},
    {"public.file-url", "public.url"},
}};

// Keys are lower case and have no dot, because only the extension asked for is lowered before
// comparing. Several keys may name one identifier (po and pot, tif and tiff). An identifier here
// need not have a row in kRows: yml gives public.yaml, which is known only through kParents, where
// it leads on to public.text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 33> kExtensions{{
    {"txt", kPlain},        {"text", kPlain},
    {"strings", "com.apple.xcode.strings-text"},
    {"stringsdict", "com.apple.xcode.strings-dictionary"},
    {"xcstrings", "com.apple.xcode.xcstrings"},
    {"csv", kCsv},          {"tsv", kTsv},
    {"rtf", "public.rtf"},  {"xml", kXml},
    {"xliff", "public.xliff"}, {"xlf", "public.xliff"},
    {"resw", "public.resw"},
    {"json", kJson},        {"plist", kPlist},
    {"xlsx", "org.openxmlformats.spreadsheetml.sheet"},
    {"po", "public.po"},    {"pot", "public.po"},
    {"pdf", "com.adobe.pdf"},
    {"png", "public.png"},  {"jpg", kJpeg}, {"jpeg", kJpeg},
    {"svg", "public.svg-image"}, {"tif", "public.tiff"}, {"tiff", "public.tiff"},
    {"docx", "org.openxmlformats.wordprocessingml.document"},
    {"pptx", "org.openxmlformats.presentationml.presentation"},
    {"pages", "com.apple.iwork.pages.pages"},
    {"key", "com.apple.iwork.keynote.key"},
    {"numbers", "com.apple.iwork.numbers.numbers"},
    {"yaml", "public.yaml"}, {"yml", "public.yaml"},
    {"uasset", "com.unrealengine.unrealeditor.content.asset"},
    {"asset", "com.unity.unity.asset"},
}};

// MIME names of the desktop's MIME database that differ from the table's column.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kMimeTypes{{
    {"text/plain", kPlain},
    {"application/xml", kXml},
    {"text/xml", kXml},
    {"application/json", kJson},
    {"text/csv", kCsv},
    {"text/tab-separated-values", kTsv},
    {"text/x-gettext-translation", "public.po"},
    {"text/x-gettext-translation-template", "public.po"},
    {"application/x-gettext-translation", "public.po"},
    {"application/x-xliff+xml", "public.xliff"},
    {"application/x-xliff", "public.xliff"},
    {"application/x-plist", kPlist},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "org.openxmlformats.spreadsheetml.sheet"},
}};

// Lowers the ASCII letters only, whatever the locale, and leaves other bytes as they are, so UTF-8
// text stays intact.
std::string catalogLowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // For example 'P' (80) becomes 80 - 65 + 97 = 112, which is 'p'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// The reference points into the constant table, so it never dangles and two calls for one type
// give the same object.
const FileTypeFacts& facts(SupportedFileUti type) {
  for (const auto& row : kRows) {
    if (row.type == type) return row.facts;
  }
  // A type without a row is answered like unsupported, so callers need no null check, but a
  // forgotten row shows up as wrong facts and not as an error.
  return kRows[0].facts;
}

// Labels stay in place when a column is blank: a folder reads "uti: public.folder, mime type: ,
// file extension: ".
std::string fileTypeId(SupportedFileUti type) {
  const auto& f = facts(type);
  // The views are copied into strings because operator+ does not join a std::string with a
  // std::string_view.
  return "uti: " + std::string(f.uti) + ", mime type: " + std::string(f.mimeType) +
         ", file extension: " + std::string(f.defaultFileExtension);
}

// Derived from the rows, so a type added to the table appears here without another edit.
const std::vector<SupportedFileUti>& knownCases() {
  // Built on the first call and then shared; the language makes this initialisation safe when
  // several threads call at once.
  static const std::vector<SupportedFileUti> cases = [] {
    std::vector<SupportedFileUti> out;
    for (const auto& row : kRows) {
      if (row.type != U::unsupported) out.push_back(row.type);
    }
    return out;
  }();
  return cases;
}

// This list is kept by hand, apart from the table: a new row does not become importable until its
// type is added here too.
const std::vector<SupportedFileUti>& importableDocumentTypes() {
  // General text types come before the localisation formats. The order is part of the result,
  // since a search that takes the first or the last match among types of one identifier depends on
  // it.
  static const std::vector<SupportedFileUti> cases{
      U::text,       U::plainText,   U::utf8PlainText, U::utf16ExternalPlainText, U::utf16PlainText,
      U::delimitedText, U::commaSeperatedText, U::tabSeparatedText, U::utf8TabSeparatedText, U::rtf,
      U::xml,        U::xmlPropertyList, U::json,      U::xliff,                  U::resw,
      U::excel,      U::portableObject, U::appleStrings, U::appleStringsDict,     U::xcodeStringCatalog};
  return cases;
}

// Walks up kParents depth first and tries each parent of an identifier in turn. For
// com.apple.xcode.strings-dictionary and public.xml it goes to com.apple.xml-property-list, then
// to public.xml, and returns true. The other direction fails, because public.xml leads only to
// public.text. The declarations must stay free of cycles, or a search that finds nothing would
// recurse without end.
bool conformsTo(std::string_view identifier, std::string_view parent) {
  // An empty identifier conforms to nothing, not even to another empty one, so this test has to
  // come before the equality test.
  if (identifier.empty() || parent.empty()) return false;
  // Equality needs no table entry, so an identifier that is declared nowhere still conforms to
  // itself.
  if (identifier == parent) return true;
  for (const auto& [child, up] : kParents) {
    // A failed branch does not end the loop: the property list has two parents, and
    // com.apple.property-list is reached only after the way through public.xml has failed.
    if (child == identifier && conformsTo(up, parent)) return true;
  }
  return false;
}

// Expects the extension without its dot: "PO" is lowered to "po" and gives public.po, while ".po"
// matches no key.
std::optional<std::string_view> preferredIdentifierForExtension(std::string_view extension) {
  const auto ext = catalogLowered(extension);
  for (const auto& [e, identifier] : kExtensions) {
    if (e == ext) return identifier;
  }
  return std::nullopt;
}

// The name itself goes before its ancestors, so a general ancestor such as text/plain cannot hide
// a more exact match. Names are compared as they stand: letter case counts, and a parameter such
// as "; charset=utf-8" prevents a match.
std::optional<std::string_view> identifierForMimeType(std::string_view mimeType,
                                                      const std::vector<std::string>& ancestors) {
  // Looks only in kMimeTypes and not in the MIME column of kRows, so image/png finds nothing here
  // although the png row has it.
  auto one = [](std::string_view name) -> std::optional<std::string_view> {
    for (const auto& [mime, identifier] : kMimeTypes) {
      if (mime == name) return identifier;
    }
    return std::nullopt;
  };
  if (auto found = one(mimeType)) return found;
  // The first known ancestor wins, so the caller's order decides: application/xml before
  // text/plain gives public.xml, and the reverse order would give public.plain-text.
  for (const auto& ancestor : ancestors) {
    if (auto found = one(ancestor)) return found;
  }
  return std::nullopt;
}

}  // namespace tavrine
