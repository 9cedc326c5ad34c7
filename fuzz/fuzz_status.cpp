// Fuzz target: the "show interfaces brief" reader.
#include "core/errors.h"
#include "core/portstatus.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    try {
        (void)Kelmar::ParseInterfacesBrief(KelmarFuzz::InputText(Data, Size));
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
