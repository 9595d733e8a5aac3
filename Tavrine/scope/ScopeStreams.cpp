// The streams of these values, declared extern in their header.

#include "Tavrine/scope/BaseViewAdapter2.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::RetryAlert, )
