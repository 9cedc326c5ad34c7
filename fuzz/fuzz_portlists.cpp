// Fuzz target: the port and VLAN list notations. A list that reads is written back and
// must read again as the same keys.
#include "core/errors.h"
#include "core/portkeys.h"
#include "fuzzinput.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString text = KelmarFuzz::InputText(Data, Size);
    try {
        (void)Kelmar::ParsePort(text);
    } catch (const Kelmar::EKelmarError &) {
    }
    try {
        Kelmar::TPortKeys keys = Kelmar::ParsePortList(text);
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        (void)Kelmar::PortListToCli(keys, 4);
        Kelmar::TPortKeys again = Kelmar::ParsePortList(Kelmar::PortListToText(keys));
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
        KelmarFuzz::Require(again == keys, "a written port list reads back as the same ports");
    } catch (const Kelmar::EKelmarError &) {
    }
    try {
        Kelmar::TVlanIds vids = Kelmar::ParseVlanList(text);
        std::sort(vids.begin(), vids.end());
        vids.erase(std::unique(vids.begin(), vids.end()), vids.end());
        Kelmar::TVlanIds again = Kelmar::ParseVlanList(Kelmar::VlanListToStr(vids));
        std::sort(again.begin(), again.end());
        again.erase(std::unique(again.begin(), again.end()), again.end());
        KelmarFuzz::Require(again == vids, "a written VLAN list reads back as the same VLANs");
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
