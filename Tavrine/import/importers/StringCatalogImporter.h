#pragma once
// String catalogs (.xcstrings): every member of "strings" becomes a key with
// the localizations of the project's languages, singular or per plural form.
// What values cannot hold (states, substitutions, device variations, the
// entry's other members) is kept in the key's "string_catalog_entry"
// attribute, from which the generator writes the entry back.

#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

class StringCatalogImporter : public FormatImporter {
 public:
  static constexpr std::string_view entryAttributeKey = "string_catalog_entry";
  // The document's format version when it is not "1.0", written back with the key.
  static constexpr std::string_view versionAttributeKey = "string_catalog_version";
  // Deeper documents are refused as unreadable; real catalogs nest about eight levels.
  static constexpr std::size_t maxNesting = 256;

  // Language, script and region of a language code or locale id once
  // BCP 47's likely subtags are added ("zh-HK" gives "zh_Hant_HK"); none
  // for a code that is no language.
  static std::optional<std::string> likelySubtags(const std::string& code);
  // The device whose text is a localization's plain value when its device
  // variations have no "other": iphone, ipad, mac, then the first by name.
  static std::string_view plainDevice(const std::vector<std::string_view>& devices);

  // The languages a catalog holds texts in that none of the project's
  // languages (`project`) stands for, by its code or its likely script and
  // region; codes of no known language are not among them. For an offer to
  // add them to the project before the import.
  static std::vector<KnownLanguage> languagesNotInProject(std::string_view catalog, const std::vector<KnownLanguage>& project,
                                                          const LanguageProvider& languages = LanguageProviderImpl::shared());

  explicit StringCatalogImporter(const LanguageProvider& languageProvider = LanguageProviderImpl::shared())
      : languageProvider_(languageProvider) {}

 protected:
  void importFile(ImportFileViewModel file, const KnownLanguage& language, const ImportContext& context,
                  std::vector<TranslationKeyViewModel>& keys, std::vector<ImportFileViewModel>& files) const override;
  bool needsLanguage() const override { return false; }

 private:
  const LanguageProvider& languageProvider_;
};

}  // namespace tavrine
