// Terminal output without control sequences and paging prompts, piece by piece.
#include "core/terminalfilter.h"

#include <utility>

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

// C0 controls other than the ones the filter acts on, DEL and the C1 controls that start no
// sequence: no reader needs them and no name may hold them.
bool IsDroppedControl(QChar C)
{
    const char16_t u = C.unicode();
    return (u < 0x20 && u != u'\n' && u != u'\t' && u != u'\r' && u != 0x08 && u != 0x1B) || (u >= 0x7F && u <= 0x9F);
}

} // namespace

QString TTerminalFilter::Feed(QStringView Piece)
{
    QString out;
    out.reserve(Piece.size());
    for (const QChar c : Piece)
        Put(c, out);
    // "--More--" with nothing after it yet: the switch may wait for a key. What it is stays
    // open until the next piece decides it, so the text does not depend on where reads end.
    if (FState == TState::MoreWord && FHeld == MoreWord && !FHeldCounted) {
        FHeldCounted = true;
        ++FPrompts;
    }
    return out;
}

QString TTerminalFilter::Flush()
{
    QString out = (FState == TState::PromptRest ? MoreWord + FRestText : QString())
        + (FState == TState::Erase && !FEraseSure ? FErased : QString()) + FHeld + FBlanks + FEscText;
    FErased.clear();
    FRestText.clear();
    FHeldCounted = false;
    FHeld.clear();
    FBlanks.clear();
    EndEsc();
    FState = TState::Text;
    return out;
}

void TTerminalFilter::Put(QChar C, QString &Out)
{
    if (FEsc != TEsc::None && PutEsc(C, Out)) {
        if (FEsc == TEsc::None && FState == TState::Erase)
            FEraseSure = true; // a sequence such as ESC "[K" after the carriage return erases
        return;
    }
    if (C == Esc) {
        FEsc = TEsc::Start;
        FEscText = C;
        return;
    }
    // The 8-bit forms of the sequence starts (C1): CSI, and DCS, SOS, OSC, PM, APC.
    const char16_t code = C.unicode();
    if (code == 0x9B) {
        FEsc = TEsc::Csi;
        FEscText = QString(Esc) + u'[';
        return;
    }
    if (code == 0x90 || code == 0x98 || code == 0x9D || code == 0x9E || code == 0x9F) {
        FEsc = TEsc::String;
        FEscText = QString(Esc) + QChar(char16_t(code - 0x40));
        return;
    }
    if (code == 0 || IsDroppedControl(C))
        return;
    const bool erasing = C == u'\r' || C == Backspace;
    switch (FState) {
    case TState::PromptRest:
        // The switch erases its prompt once answered; a line feed (or a long rest) first
        // shows it was text, such as a name holding "--More--,": it comes back whole.
        if (erasing) {
            StartErase(MoreWord + std::exchange(FRestText, QString()), C);
        } else if (C == u'\n' || FRestText.size() >= MaxPromptRest) {
            Out += MoreWord + FRestText;
            FRestText.clear();
            FState = TState::Text;
            PutText(C, Out);
        } else {
            FRestText += C;
        }
        return;
    case TState::Erase:
        if (erasing) {
            FEraseSure = true;
            FBlanks.clear();
        } else if (IsBlank(C)) {
            FBlanks += C;
        } else {
            // A carriage return that only ended its line: the prompt was text after all.
            if (C == u'\n' && !FEraseSure)
                Out += FErased;
            FErased.clear();
            Out += FBlanks;
            FBlanks.clear();
            FState = TState::Text;
            PutText(C, Out);
        }
        return;
    case TState::MoreWord:
        if (erasing && FHeld == MoreWord) { // the bare word, answered and erased
            FHeld.clear();
            if (!std::exchange(FHeldCounted, false))
                ++FPrompts;
            StartErase(MoreWord, C);
            return;
        }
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

void TTerminalFilter::StartErase(const QString &Prompt, QChar By)
{
    FErased = Prompt;
    FEraseSure = By != u'\r'; // a backspace erases; a carriage return may end the line
    FBlanks.clear();
    FState = TState::Erase;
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
            FRestText = C;
            if (!std::exchange(FHeldCounted, false))
                ++FPrompts;
            return;
        }
        // No prompt: the first held character is text, the others are looked at again.
        FHeldCounted = false;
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
        if (C == Bel || u == 0x9C) { // BEL or the 8-bit string terminator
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
