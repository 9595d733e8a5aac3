/*
 * Translates between type identifier strings and the file types, in both directions, by a linear
 * search through one table.
 */
#include "Tavrine/import/analysis/UtiText.h"

#include <array>
#include <utility>

namespace tavrine {
namespace {

using U = SupportedFileUti;
// The size is written out: one row too many does not compile, and one too few leaves an entry with
// empty text, which an empty identifier would match.
constexpr std::array<std::pair<U, std::string_view>, 20> kTypes{{
    {U::appleStrings, "com.apple.xcode.strings-text"},
    {U::appleStringsDict, "com.apple.xcode.strings-dictionary"},
    {U::xcodeStringCatalog, "com.apple.xcode.xcstrings"},
    {U::text, "public.text"},
    {U::plainText, "public.plain-text"},
    {U::utf8PlainText, "public.utf8-plain-text"},
    {U::utf16ExternalPlainText, "public.utf16-external-plain-text"},
    {U::utf16PlainText, "public.utf16-plain-text"},
    {U::delimitedText, "public.delimited-values-text"},
    {U::commaSeperatedText, "public.comma-separated-values-text"},
    {U::tabSeparatedText, "public.tab-separated-values-text"},
    {U::utf8TabSeparatedText, "public.utf8-tab-separated-values-text"},
    {U::rtf, "public.rtf"},
    {U::xml, "public.xml"},
    {U::xliff, "public.xliff"},
    {U::resw, "public.resw"},
    {U::json, "public.json"},
    {U::xmlPropertyList, "com.apple.xml-property-list"},
    {U::excel, "org.openxmlformats.spreadsheetml.sheet"},
    {U::portableObject, "public.po"},
}};

}  // namespace

std::optional<SupportedFileUti> fileUtiOfTypeIdentifier(std::string_view typeIdentifier) {
  for (const auto& [uti, text] : kTypes) {
    // The comparison is exact, including case.
    if (text == typeIdentifier) return uti;
  }
  return std::nullopt;
}

std::string_view typeIdentifierOf(SupportedFileUti uti) {
  for (const auto& [u, text] : kTypes) {
    if (u == uti) return text;
  }
  // Stands in for types without a row. It is not in the table itself, so translating it back gives
  // nullopt rather than the type it came from.
  return "public.data";
}

}  // namespace tavrine
