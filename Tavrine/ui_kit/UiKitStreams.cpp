// The streams of these values, declared extern in their headers.

#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/ValidForm.h"

PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::EntityPayload, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::InfoAlert, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::LoadingMessage, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::CellSelection, )
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::ValidForm, )
