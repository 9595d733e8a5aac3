#pragma once
// How plural forms travel in a file. Importers tell json and icu apart;
// every other style means one plain value per key and language.

namespace tavrine {

enum class SupportedPluralHandling { iosStrings, iosStringsDict, xcodeStringCatalog, android, json, icu, po, none };

}  // namespace tavrine
