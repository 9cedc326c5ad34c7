// A preview as the user reads it and hands it on: what was previewed, when and by whom, its
// counts and its lines (those the log shows), and from these the text of a change ticket,
// the same for the clipboard and for a file.
#pragma once

#include "plan/stackplan.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Kelmar {

struct TPreviewTicket {
    QString Site;    // the site's name; empty without a site
    QString Target;  // what was previewed: "Lab (10.0.0.1)", or all stacks of the site
    QDateTime Time;  // when the preview was made
    QString User;    // who made it
    QString Machine; // on which machine
    QStringList Lines; // the preview's text, line by line, without leading blank lines
    qsizetype Commands = 0;
    qsizetype Warnings = 0;
    qsizetype Errors = 0;
};

// A ticket of one stack's preview: its lines (as TStackPlan::Preview gives them) and counts;
// the target, the site and the time as given, this user on this machine.
TPreviewTicket StackPreviewTicket(const TPreview &Preview, const QString &Site, const QString &Target,
                                  const QDateTime &Time);

// "13 Befehle, 1 Warnung, keine Fehler".
QString PreviewCounts(const TPreviewTicket &Ticket);

// The ticket's lines: a heading, site (when there is one), stack, time, user and counts,
// a blank line, then the preview's lines.
QStringList PreviewTicketLines(const TPreviewTicket &Ticket);

// The ticket's lines joined by line feeds, ending with one (for the clipboard).
QString PreviewTicketText(const TPreviewTicket &Ticket);

enum class TPreviewLineKind { Plain, Warning, Error };

// What a line of a preview says: an error ("FEHLER: …", "Stack "X": FEHLER"), a warning
// ("ACHTUNG: …"), or anything else.
TPreviewLineKind PreviewLineKind(const QString &Line);

// A ticket of this user on this machine, without lines yet.
TPreviewTicket NewPreviewTicket(const QString &Site, const QString &Target, const QDateTime &Time);

// A file name offered for the ticket: "Vorschau_<target>_<yyyyMMdd-HHmm>.txt", the target
// made a valid file name.
QString PreviewTicketFileName(const TPreviewTicket &Ticket);

} // namespace Kelmar
