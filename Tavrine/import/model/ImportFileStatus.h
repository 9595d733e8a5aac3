#pragma once
// The outcome of one file of an import, and why a file was refused.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrine {

enum class ImportFailReason {
  fileCannotBeRead,
  fileIsNotAValidPropertyList,
  fileIsNotAValidJson,
  fileIsNotAValidXliff,
  notAssociatedWithALanguage,
  versionMismatch,
  versionNotSupported,
  fileHoldsNoKeys,
};

// The key under which the results screen shows the reason.
constexpr std::string_view localizationKey(ImportFailReason reason) {
  switch (reason) {
    case ImportFailReason::fileCannotBeRead: return "file_cannot_be_read";
    case ImportFailReason::fileIsNotAValidPropertyList: return "file_is_not_a_valid_property_list";
    case ImportFailReason::fileIsNotAValidJson: return "file_is_not_a_valid_json";
    case ImportFailReason::fileIsNotAValidXliff: return "file_is_not_a_valid_xliff";
    case ImportFailReason::notAssociatedWithALanguage: return "file_is_not_associated_with_a_language";
    case ImportFailReason::versionMismatch: return "file_versions_do_not_match";
    case ImportFailReason::versionNotSupported: return "file_version_is_not_supported";
    case ImportFailReason::fileHoldsNoKeys: return "file_holds_no_keys";
  }
  return "file_cannot_be_read";
}

struct ImportFileStatus {
  enum class Kind { fullyImported, partiallyImported, rejected, notYetImported };
  Kind kind = Kind::notYetImported;
  int keys = 0;          // keys made (fully and partially imported)
  int notImported = 0;   // entries not imported (partially imported)
  ImportFailReason reason = ImportFailReason::fileCannotBeRead;  // rejected
  // Why entries were left out, one line each ("\"a\": its format names no plural variable").
  std::vector<std::string> skippedEntries;
  // What was read otherwise than the file's names say, one line each (two
  // resources of one name kept as two keys).
  std::vector<std::string> notes;

  static ImportFileStatus fullyImported(int keys) { return {Kind::fullyImported, keys, 0, {}, {}, {}}; }
  static ImportFileStatus partiallyImported(int keys, int notImported) {
    return {Kind::partiallyImported, keys, notImported, {}, {}, {}};
  }
  static ImportFileStatus rejected(ImportFailReason reason) { return {Kind::rejected, 0, 0, reason, {}, {}}; }
  static ImportFileStatus notYetImported() { return {}; }
  // Fully imported when nothing was left out, partially otherwise.
  static ImportFileStatus imported(int keys, int notImported) {
    return notImported > 0 ? partiallyImported(keys, notImported) : fullyImported(keys);
  }

  friend bool operator==(const ImportFileStatus& a, const ImportFileStatus& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::fullyImported: return a.keys == b.keys;
      case Kind::partiallyImported: return a.keys == b.keys && a.notImported == b.notImported;
      case Kind::rejected: return a.reason == b.reason;
      case Kind::notYetImported: return true;
    }
    return true;
  }
};

}  // namespace tavrine
