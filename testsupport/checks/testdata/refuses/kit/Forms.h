#pragma once
#include "kit/Rows.h"
