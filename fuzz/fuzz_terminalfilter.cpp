// Fuzz target: the terminal filter. Its text does not depend on where the reads end: the
// input fed whole, in two pieces at several cuts, or character by character, comes out the
// same; and the paging state is consistent (waiting for a key only with a prompt counted).
#include "core/terminalfilter.h"
#include "fuzzinput.h"

#include <QList>

namespace {
QString FeedInPieces(const QString &Text, const QList<qsizetype> &Cuts, Kelmar::TTerminalFilter &Filter)
{
    QString out;
    qsizetype from = 0;
    for (const qsizetype cut : Cuts) {
        out += Filter.Feed(QStringView(Text).mid(from, cut - from));
        from = cut;
    }
    out += Filter.Feed(QStringView(Text).mid(from));
    return out + Filter.Flush();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString text = KelmarFuzz::InputText(Data, Size);
    Kelmar::TTerminalFilter whole;
    const QString clean = FeedInPieces(text, {}, whole);
    // Every cut of a short input, a few of a long one.
    const qsizetype n = text.size();
    const qsizetype step = n <= 64 ? 1 : n / 16;
    for (qsizetype cut = 1; cut < n; cut += step) {
        Kelmar::TTerminalFilter filter;
        KelmarFuzz::Require(FeedInPieces(text, {cut}, filter) == clean, "the text does not depend on one cut");
    }
    if (n <= 512) {
        Kelmar::TTerminalFilter filter;
        QString out;
        for (const QChar c : text) {
            out += filter.Feed(QStringView(&c, 1));
            KelmarFuzz::Require(!filter.AwaitingKey() || filter.PromptCount() > 0, "waiting only at a counted prompt");
        }
        KelmarFuzz::Require(out + filter.Flush() == clean, "the text does not depend on single-character reads");
    }
    return 0;
}
