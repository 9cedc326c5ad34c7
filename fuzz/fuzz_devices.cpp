// Fuzz target: the MAC, ARP and LLDP readers and the device map. The input holds the three
// outputs separated by form feeds (missing parts are empty).
#include "core/errors.h"
#include "devices/devicereaders.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QStringList parts = KelmarFuzz::InputText(Data, Size).split(u'\f');
    try {
        (void)Kelmar::ParseDevices(parts.value(0), parts.value(1), parts.value(2));
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
