// The streams of these values, declared extern in their header.

#include "Tavrine/projects/ProjectViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ProjectViewModel, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::ProjectViewModel>, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::optional<tavrine::ProjectViewModel>, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ProjectsByOrganizationId, )
