/*
 * Lets code shared by the providers raise the right provider's error from a
 * MachineTranslationProvider value, as urlOrThrow does with preparingData, without a switch of its
 * own.
 */
#pragma once
// The TavrineError cases of each machine-translation provider.

#include <string>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

TavrineError networkError(MachineTranslationProvider provider, std::string additionalInfo);
TavrineError parsingError(MachineTranslationProvider provider, std::string additionalInfo);
TavrineError baseLanguageNotSupported(MachineTranslationProvider provider);
TavrineError preparingData(MachineTranslationProvider provider);

}  // namespace tavrine
