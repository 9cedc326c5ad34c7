// Storing a reading into the site's stack.
#include "sites/stackreading.h"

#include "core/configsecrets.h"

namespace Kelmar {

void StoreReading(TSiteStack &Stack, const TStackReading &Reading)
{
    if (Reading.HasConfig) {
        Stack.ConfigText = MaskConfigSecrets(Reading.ConfigText);
        Stack.ConfigTime = Reading.Time;
        Stack.ConfigSource = Reading.ConfigSource;
    }
    if (Reading.FromFile) {
        Stack.StatusText.clear();
        Stack.StatusTime = 0;
        Stack.MacText.clear();
        Stack.ArpText.clear();
        Stack.LldpText.clear();
        Stack.DevicesTime = 0;
    }
    if (Reading.HasStatus) {
        Stack.StatusText = Reading.StatusText;
        Stack.StatusTime = Reading.Time;
    }
    if (Reading.HasDevices) {
        Stack.MacText = Reading.MacText;
        Stack.ArpText = Reading.ArpText;
        Stack.LldpText = Reading.LldpText;
        Stack.DevicesTime = Reading.Time;
    }
}

} // namespace Kelmar
