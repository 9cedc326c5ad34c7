// The text a switch writes to its terminal, as the readers need it: without terminal control
// sequences (CSI such as ESC "[K", OSC and the other string sequences, two-character ESC
// sequences, also in their 8-bit C1 forms), carriage returns, NUL, backspace, the other C0
// controls but line feed and tab, DEL and C1 controls, and without FastIron's paging
// prompt "--More--, next page: ..." and the erasing of it, wherever they fall. A "--More--"
// that the switch does not erase (a line feed comes first) is text and stays. Output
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
    // The bare word at the end of a piece counts as waiting too; what it was (prompt or text)
    // is decided by what follows, so the clean text never depends on where pieces end.
    bool AwaitingKey() const
    {
        return FState == TState::PromptRest || (FState == TState::MoreWord && FHeld == u"--More--");
    }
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
    // The switch begins to erase Prompt (the word and its rest) with By (CR or backspace).
    void StartErase(const QString &Prompt, QChar By);

    TState FState = TState::Text;
    TEsc FEsc = TEsc::None;
    QString FEscText;  // the sequence so far, from ESC on
    QString FHeld;     // a beginning of "--More--" (state MoreWord)
    QString FBlanks;   // blanks of the erasing, dropped when another CR or BS follows
    QString FRestText; // the rest of the prompt so far (state PromptRest), text again unless erased
    QString FErased;   // the prompt being erased, text again when its CR only ends the line
    bool FEraseSure = false; // a backspace, a second CR or a sequence confirmed the erasing
    bool FHeldCounted = false; // FHeld is the whole word at the end of a piece, counted as a prompt
    int FPrompts = 0;
};

} // namespace Kelmar
