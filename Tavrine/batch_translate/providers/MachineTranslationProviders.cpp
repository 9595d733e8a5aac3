/*
 * Keeps the display strings of a provider together in one switch, from which the accessors each
 * pick a field. The way back from an option id goes through the cases of the coded enum and
 * compares their fixed ids.
 */
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"

namespace tavrine {

namespace {

// The views point at string literals, which live as long as the program, so callers may keep them.
struct Display {
  std::string_view name;
  std::string_view shortName;
  std::string_view icon;
};

constexpr Display display(MachineTranslationProvider provider) {
  switch (provider) {
    case MachineTranslationProvider::google: return {"Google Translate", "Google", "icon_google_translate"};
    case MachineTranslationProvider::deepl: return {"DeepL Translate", "DeepL", "icon_deepl_translate"};
    case MachineTranslationProvider::chatgpt: return {"ChatGPT Translate", "ChatGPT", "icon_openai_translate"};
  }
  // Reached only by a value outside the enumerators; all texts are then empty.
  return {};
}

}  // namespace

std::string_view name(MachineTranslationProvider provider) { return display(provider).name; }
std::string_view shortName(MachineTranslationProvider provider) { return display(provider).shortName; }
std::string_view icon(MachineTranslationProvider provider) { return display(provider).icon; }

std::optional<MachineTranslationProvider> machineTranslationProviderFromId(std::string_view id) {
  for (auto provider : allCases<MachineTranslationProvider>()) {
    // Compares the option id and not the raw value, so "google" finds nothing.
    if (identity(provider) == id) return provider;
  }
  return std::nullopt;
}

}  // namespace tavrine
