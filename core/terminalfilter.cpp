// Terminal output without control sequences and paging prompts, piece by piece.
#include "core/terminalfilter.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

const QString MoreWord = u"--More--"_s;
constexpr QChar Esc(0x1B);
constexpr QChar Bel(0x07);
constexpr QChar Backspace(0x08);
// Longer "sequences" are no sequences: what was held back goes out as text.
constexpr qsizetype MaxControlSequence = 64;
constexpr qsizetype MaxStringSequence = 512;
// The prompt's rest is about 60 characters; text beyond this is the switch's output again.
constexpr int MaxPromptRest = 200;

bool IsBlank(QChar C) { return C == u' ' || C == u'\t'; }

} // namespace

QString TTerminalFilter::Feed(QStringView Piece)
{
    QString out;
    out.reserve(Piece.size());
    for (const QChar c : Piece)
        Put(c, out);
    // "--More--" with nothing after it yet: the switch waits for a key.
    if (FState == TState::MoreWord && FHeld == MoreWord) {
        FHeld.clear();
        FState = TState::PromptRest;
        FRest = 0;
        ++FPrompts;
    }
    return out;
}

QString TTerminalFilter::Flush()
{
    QString out = FHeld + FBlanks + FEscText;
    FHeld.clear();
    FBlanks.clear();
    EndEsc();
    FState = TState::Text;
    return out;
}

void TTerminalFilter::Put(QChar C, QString &Out)
{
    if (FEsc != TEsc::None && PutEsc(C, Out))
        return;
    if (C == Esc) {
        FEsc = TEsc::Start;
        FEscText = C;
        return;
    }
    if (C.unicode() == 0)
        return;
    const bool erasing = C == u'\r' || C == Backspace;
    switch (FState) {
    case TState::PromptRest:
        if (erasing) {
            FState = TState::Erase;
        } else if (C == u'\n' || ++FRest > MaxPromptRest) {
            FState = TState::Text;
            PutText(C, Out);
        }
        return;
    case TState::Erase:
        if (erasing) {
            FBlanks.clear();
        } else if (IsBlank(C)) {
            FBlanks += C;
        } else {
            Out += FBlanks;
            FBlanks.clear();
            FState = TState::Text;
            PutText(C, Out);
        }
        return;
    case TState::MoreWord:
        if (erasing) { // no prompt is cut by a line end
            Out += FHeld;
            FHeld.clear();
            FState = TState::Text;
            return;
        }
        PutText(C, Out);
        return;
    case TState::Text:
        if (!erasing)
            PutText(C, Out);
        return;
    }
}

void TTerminalFilter::PutText(QChar C, QString &Out)
{
    if (FState == TState::MoreWord) {
        const QString next = FHeld + C;
        if (MoreWord.startsWith(next)) {
            FHeld = next;
            return;
        }
        if (FHeld == MoreWord && C == u',') { // ", next page: Space, ..." follows the word
            FHeld.clear();
            FState = TState::PromptRest;
            FRest = 1;
            ++FPrompts;
            return;
        }
        // No prompt: the first held character is text, the others are looked at again.
        Out += FHeld.front();
        const QString again = FHeld.mid(1) + C;
        FHeld.clear();
        FState = TState::Text;
        for (const QChar a : again)
            PutText(a, Out);
        return;
    }
    if (C == u'-') {
        FHeld = C;
        FState = TState::MoreWord;
        return;
    }
    Out += C;
}

bool TTerminalFilter::PutEsc(QChar C, QString &Out)
{
    const char16_t u = C.unicode();
    const auto giveUp = [&] { // not a sequence after all: it goes out as it came
        const QString text = FEscText;
        EndEsc();
        for (const QChar t : text)
            if (t == Esc)
                Out += t;
            else
                Put(t, Out);
    };
    switch (FEsc) {
    case TEsc::Start:
        if (u == u'[') {
            FEsc = TEsc::Csi;
        } else if (u == u']' || u == u'P' || u == u'_' || u == u'^' || u == u'X') {
            FEsc = TEsc::String;
        } else if (u >= 0x20 && u <= 0x2F) {
            if (FEscText.size() >= MaxControlSequence) {
                giveUp();
                return false;
            }
        } else if (u >= 0x30 && u <= 0x7E) {
            EndEsc(); // a complete two-character sequence
            return true;
        } else {
            giveUp();
            return false;
        }
        FEscText += C;
        return true;
    case TEsc::Csi:
        if (u >= 0x40 && u <= 0x7E) {
            EndEsc();
            return true;
        }
        if (u >= 0x20 && u <= 0x3F && FEscText.size() < MaxControlSequence) {
            FEscText += C;
            return true;
        }
        giveUp();
        return false;
    case TEsc::String:
        if (C == Bel) {
            EndEsc();
            return true;
        }
        if (C == Esc) {
            FEsc = TEsc::StringEsc;
            return true;
        }
        if (FEscText.size() >= MaxStringSequence) {
            giveUp();
            return false;
        }
        FEscText += C;
        return true;
    case TEsc::StringEsc:
        if (C == u'\\') {
            EndEsc(); // the string terminator
            return true;
        }
        // The string ended without its terminator; its ESC starts the next sequence.
        FEsc = TEsc::Start;
        FEscText = Esc;
        return PutEsc(C, Out);
    case TEsc::None:
        break;
    }
    return false;
}

} // namespace Kelmar
