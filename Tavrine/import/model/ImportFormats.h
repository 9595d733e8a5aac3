#pragma once
// What each import format is called, its icon, its help article and the
// options its files start from.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/import/model/ImportFileOptions.h"
#include "Tavrine/import/model/SupportedImportFile.h"

namespace tavrine {

std::string name(SupportedImportFile format);
std::string description(SupportedImportFile format);
std::string_view iconName(SupportedImportFile format);
// None for csv, excel and unsupported; the program's own articles on `supportSite`.
std::optional<std::string> helpArticleUrl(SupportedImportFile format,
                                          std::string_view supportSite = "https://support.tavrine.io");
ImportFileSpecs defaultFileSpecs(SupportedImportFile format);
// The new-line option a format's files get when their contents do not tell.
NewLine defaultNewLine(SupportedImportFile format);
// Whether a file of the format says its languages itself (a string catalog),
// so that no language is chosen for it.
bool namesItsLanguages(SupportedImportFile format);
// Every format but unsupported, in declaration order.
const std::vector<SupportedImportFile>& importableFormats();

}  // namespace tavrine
