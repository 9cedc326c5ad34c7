// The font of text whose columns must line up: the log, device tables, configurations and
// their comparison.
#pragma once

#include <QFont>

namespace Kelmar {

// Consolas where it is installed, else the system's fixed-pitch font, else the first
// fixed-pitch family installed. A family asked for by name can resolve to a font whose
// letters differ in width, so only an exact or fixed-pitch match is taken.
QFont FixedFont();

} // namespace Kelmar
