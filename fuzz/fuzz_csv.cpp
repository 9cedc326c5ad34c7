// Fuzz target: the CSV reader. Every non-empty cell it reads, written back as one field,
// reads again as the same cell.
#include "core/csvtext.h"
#include "core/errors.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    Kelmar::TCsvTable table;
    try {
        table = Kelmar::ParseCsv(KelmarFuzz::InputText(Data, Size));
    } catch (const Kelmar::EKelmarError &) {
        return 0;
    }
    int checked = 0;
    for (const QStringList &row : std::as_const(table.Rows)) {
        for (const QString &cell : row) {
            if (cell.isEmpty() || ++checked > 50)
                continue;
            const Kelmar::TCsvTable again = Kelmar::ParseCsv(QStringLiteral("h\n") + Kelmar::CsvQuote(cell, u','));
            KelmarFuzz::Require(again.Rows == QList<QStringList>{QStringList{cell}}, "a written cell reads back");
        }
    }
    return 0;
}
