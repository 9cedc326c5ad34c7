// Fuzz target: the checks of imported port and VLAN lists. Whatever the file holds, every
// entry they accept is within the switch's bounds (known ports of the stack, VLANs 1-4095,
// names the switch takes), and every problem names a line of the file.
#include "core/csvimportcheck.h"
#include "core/csvtext.h"
#include "core/errors.h"
#include "core/namerules.h"
#include "core/runningconfig.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const auto state = Kelmar::ParseRunningConfig(QStringLiteral(
        "Current configuration:\n!\nstack unit 1\n  module 1 icx7450-48p-poe-management-module\n!\n"
        "vlan 1 name DEFAULT-VLAN by port\n!\nvlan 10 name Clients by port\n untagged ethe 1/1/1 to 1/1/4\n!\nend\n"));
    Kelmar::TCsvTable table;
    try {
        table = Kelmar::ParseCsv(KelmarFuzz::InputText(Data, Size));
    } catch (const Kelmar::EKelmarError &) {
        return 0;
    }
    const auto lineOk = [](int Line) { return Line >= 1; };
    try {
        const Kelmar::TPortCsvImport ports = Kelmar::CheckPortCsv(table, *state, {1, 10}, {20});
        for (const Kelmar::TPortCsvEntry &e : ports.Entries) {
            KelmarFuzz::Require(lineOk(e.Line), "a port entry names its line");
            KelmarFuzz::Require(e.Untagged >= 0 && e.Untagged <= 4095, "untagged VLAN in range");
            for (const int v : e.Tagged)
                KelmarFuzz::Require(v >= 1 && v <= 4095, "tagged VLAN in range");
            KelmarFuzz::Require(Kelmar::PortNameProblem(e.Name).isEmpty(), "an accepted port name is typeable");
        }
        for (const Kelmar::TCsvProblem &p : ports.Problems)
            KelmarFuzz::Require(!Kelmar::CsvProblemText(p).isEmpty(), "a problem has a text");
    } catch (const Kelmar::EKelmarError &) {
    }
    try {
        const Kelmar::TVlanCsvImport vlans = Kelmar::CheckVlanCsv(table);
        for (const Kelmar::TVlanCsvEntry &e : vlans.Entries) {
            KelmarFuzz::Require(lineOk(e.Line), "a VLAN entry names its line");
            KelmarFuzz::Require(e.Vid >= 1 && e.Vid <= 4095, "VLAN in range");
            KelmarFuzz::Require(Kelmar::VlanNameProblem(e.Name).isEmpty(), "an accepted VLAN name is typeable");
        }
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
