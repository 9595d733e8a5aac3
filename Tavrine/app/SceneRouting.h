#pragma once
// The routing is declared in ui_kit; this path stays until the order builders include it from there.
#include "Tavrine/ui_kit/SceneRouting.h"
