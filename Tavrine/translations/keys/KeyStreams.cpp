// The streams of these values, declared extern in their header.

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::TranslationKeyViewModel, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::TranslationKeyViewModel>, )
