// The streams of these values, declared extern in their headers.

#include "Tavrine/shared/coded/TransactionMode.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::TransactionMode, )
