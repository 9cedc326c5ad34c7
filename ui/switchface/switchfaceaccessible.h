// What assistive technology sees of the front panel: the unit as a list named by its title,
// and each port as an item of it with its name, its state (link, speed, planned change) and
// whether it is selected or the current port.
#pragma once

namespace Kelmar {

// Makes Qt's accessibility ask this file for the front panel's interface; safe to call often.
void InstallSwitchFaceAccessibility();

} // namespace Kelmar
