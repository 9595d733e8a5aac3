#pragma once
#include "kit/Forms.h"
