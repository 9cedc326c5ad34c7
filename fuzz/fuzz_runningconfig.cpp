// Fuzz target: the running-config reader, with the interface status merged into its state.
#include "core/errors.h"
#include "core/runningconfig.h"
#include "core/switchstate.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString text = KelmarFuzz::InputText(Data, Size);
    try {
        const auto state = Kelmar::ParseRunningConfig(text);
        KelmarFuzz::Require(state != nullptr, "ParseRunningConfig returns a state");
        state->ApplyInterfacesBrief(text);
        (void)state->AllPorts();
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
