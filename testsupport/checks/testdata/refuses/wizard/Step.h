#pragma once
#include <string>
#include <QLabel>
