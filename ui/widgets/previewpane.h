// The pane that shows the last preview where it can be read: a heading with what was
// previewed, when, and its counts; the VLAN changes, warnings, errors and command lines
// wrapped and scrollable, warnings and errors tinted; "Kopieren" and "Speichern …" for a
// change ticket (the window connects them).
#pragma once

#include "plan/previewticket.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kelmar {

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget *Parent = nullptr);

    // Shows a new preview; it is current until Outdate.
    void ShowTicket(const TPreviewTicket &Ticket);
    // The plans changed after the preview: it stays shown, its heading says it is outdated.
    void Outdate();
    bool HasTicket() const { return FHasTicket; }
    bool IsOutdated() const { return FOutdated; }
    const TPreviewTicket &Ticket() const { return FTicket; }

    QLabel *Heading() const { return FHeading; }
    QPlainTextEdit *TextView() const { return FText; }
    QPushButton *CopyButton() const { return FCopy; }
    QPushButton *SaveButton() const { return FSave; }

private:
    void ShowHeading();
    void TintLines();

    QLabel *FHeading = nullptr;
    QPlainTextEdit *FText = nullptr;
    QPushButton *FCopy = nullptr;
    QPushButton *FSave = nullptr;
    TPreviewTicket FTicket;
    bool FHasTicket = false;
    bool FOutdated = false;
};

} // namespace Kelmar
