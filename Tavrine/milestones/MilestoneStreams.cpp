// The streams of these values, declared extern in their header.

#include "Tavrine/milestones/MilestoneViewModel.h"

PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::MilestoneViewModel>, )
