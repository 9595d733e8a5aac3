#pragma once
// What the program shows and sends of the machine-translation providers: the
// raw value ("google", "deepl", "chatgpt") travels to the backend and into the
// preferences, the fixed id only identifies a provider as a menu or list
// option. Display texts are not localized. Also the one human-translation
// service behind orders.

#include <optional>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

// "Google Translate", "DeepL Translate", "ChatGPT Translate".
std::string_view name(MachineTranslationProvider provider);
inline std::string_view description(MachineTranslationProvider provider) { return name(provider); }
// "Google", "DeepL", "ChatGPT": the provider named inside other text.
std::string_view shortName(MachineTranslationProvider provider);
// The image asset shown beside the provider.
std::string_view icon(MachineTranslationProvider provider);
// The 20-character option id.
inline std::string_view providerId(MachineTranslationProvider provider) { return identity(provider); }
// The provider whose option id is exactly `id`.
std::optional<MachineTranslationProvider> machineTranslationProviderFromId(std::string_view id);

enum class TranslationServiceProvider { gengo };

template <>
struct CodedEnumTable<TranslationServiceProvider> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<TranslationServiceProvider, std::string_view>, 1> cases{{
      {TranslationServiceProvider::gengo, "gengo"},
  }};
};

inline std::string_view name(TranslationServiceProvider) { return "Gengo"; }

}  // namespace tavrine
