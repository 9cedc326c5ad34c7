// Fuzz target: the change record's line reader. A line that reads as a record, written
// again, reads as the same record, and writing it again gives the same line.
#include "core/errors.h"
#include "sites/changerecord.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray line = KelmarFuzz::InputBytes(Data, Size);
    Kelmar::TChangeRecord record;
    try {
        if (!Kelmar::ChangeRecordFromJson(line, record))
            return 0;
        const QByteArray written = Kelmar::ChangeRecordToJson(record);
        KelmarFuzz::Require(!written.contains('\n'), "a record is one line");
        Kelmar::TChangeRecord again;
        KelmarFuzz::Require(Kelmar::ChangeRecordFromJson(written, again), "a written record reads again");
        KelmarFuzz::Require(again == record, "a written record reads as itself");
        KelmarFuzz::Require(Kelmar::ChangeRecordToJson(again) == written, "writing is stable");
    } catch (const Kelmar::EKelmarError &) {
    }
    return 0;
}
