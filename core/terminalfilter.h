// The text a switch writes to its terminal, as the readers need it: without terminal control
// sequences (CSI such as ESC "[K", OSC and the other string sequences, two-character ESC
// sequences), carriage returns, NUL and backspace characters, and without FastIron's paging
// prompt "--More--, next page: ..." and the erasing of it, wherever they fall. Output
// arrives in pieces of any size: a sequence or prompt cut at the end of a piece is held back
// until the next piece decides it, so the rest of every line stays exactly as the switch
// wrote it.
#pragma once

#include <QString>
#include <QStringView>

namespace Kelmar {

class TTerminalFilter {
public:
    // The clean text of Piece (with what was held back before it); may hold back an unfinished
    // sequence or prompt at its end.
    QString Feed(QStringView Piece);
    // What is still held back at the end of the output, as it came (an unfinished sequence
    // stays as it is: nothing follows that could complete it).
    QString Flush();

    // True while a paging prompt has been seen and the switch has not yet erased it: the
    // switch waits for a key. PromptCount tells one prompt from the next.
    bool AwaitingKey() const { return FState == TState::PromptRest; }
    int PromptCount() const { return FPrompts; }

private:
    enum class TState {
        Text,       // plain text
        MoreWord,   // FHeld is a beginning of "--More--"
        PromptRest, // after "--More--": the rest of the prompt until the switch erases it
        Erase,      // the erasing: CR, BS, ESC sequences, and blanks between them
    };
    enum class TEsc { None, Start, Csi, String, StringEsc };

    void Put(QChar C, QString &Out);
    void PutText(QChar C, QString &Out);
    bool PutEsc(QChar C, QString &Out);
    void EndEsc() { FEsc = TEsc::None; FEscText.clear(); }

    TState FState = TState::Text;
    TEsc FEsc = TEsc::None;
    QString FEscText;  // the sequence so far, from ESC on
    QString FHeld;     // a beginning of "--More--" (state MoreWord)
    QString FBlanks;   // blanks of the erasing, dropped when another CR or BS follows
    int FRest = 0;     // characters dropped as the rest of the prompt
    int FPrompts = 0;
};

} // namespace Kelmar
