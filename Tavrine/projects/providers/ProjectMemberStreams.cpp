// The streams of these values, declared extern in their header.

#include "Tavrine/projects/providers/ProjectMemberViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::ProjectMemberViewModel>, )
