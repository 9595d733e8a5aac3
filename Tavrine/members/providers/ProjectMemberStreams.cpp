// The streams of these values, declared extern in their header.

#include "Tavrine/members/providers/ProjectMemberViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::ProjectMemberViewModel>, )
