// The streams of these values, declared extern in their headers.

#include "Tavrine/members/Permission.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::PermissionAwareEntity, )
