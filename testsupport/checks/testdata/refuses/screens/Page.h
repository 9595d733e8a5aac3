#pragma once
#include <QLabel>
#include "wizard/Step.h"
