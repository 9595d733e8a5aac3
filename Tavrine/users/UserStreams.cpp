// The streams of these values, declared extern in their header.

#include "Tavrine/users/UserViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::UserViewModel, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::optional<tavrine::UserViewModel>, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::UserViewModel>, )
