// The streams of these values, declared extern in their header.

#include "Tavrine/organizations/OrganizationViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::OrganizationViewModel, )
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::OrganizationViewModel>, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::OrganizationsById, )
