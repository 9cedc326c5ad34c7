// The preview pane.
#include "ui/widgets/previewpane.h"

#include "ui/theme/fixedfont.h"
#include "ui/theme/themecolors.h"
#include "ui/widgets/elidedlabel.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Kelmar {

TPreviewPane::TPreviewPane(QWidget *Parent) : QWidget(Parent)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(4);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    FCopy = new QPushButton(u"Kopieren"_s);
    FCopy->setObjectName(u"previewCopy"_s);
    FCopy->setFixedWidth(100);
    FSave = new QPushButton(u"Speichern …"_s);
    FSave->setObjectName(u"previewSave"_s);
    FSave->setFixedWidth(100);
    row->addWidget(FCopy);
    row->addWidget(FSave);
    row->addSpacing(8);
    FHeading = new TElidedLabel; // a long stack name never widens the window
    FHeading->setObjectName(u"previewHeading"_s);
    FHeading->setTextFormat(Qt::PlainText);
    FHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(FHeading, 1);
    box->addLayout(row);

    FText = new QPlainTextEdit;
    FText->setObjectName(u"previewText"_s);
    FText->setReadOnly(true);
    // Long lines wrap at the pane's width, inside long words such as command lines too.
    FText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont mono = FixedFont();
    mono.setPointSize(12);
    FText->setFont(mono);
    box->addWidget(FText, 1);
    ShowHeading();
}

void TPreviewPane::ShowTicket(const TPreviewTicket &Ticket)
{
    FTicket = Ticket;
    FHasTicket = true;
    FOutdated = false;
    FText->setPlainText(Ticket.Lines.join(u'\n'));
    TintLines();
    ShowHeading();
}

void TPreviewPane::Outdate()
{
    if (!FHasTicket || FOutdated)
        return;
    FOutdated = true;
    ShowHeading();
}

void TPreviewPane::ShowHeading()
{
    FCopy->setEnabled(FHasTicket);
    FSave->setEnabled(FHasTicket);
    if (!FHasTicket) {
        FHeading->setText(u"Noch keine Vorschau – \"Vorschau\" zeigt hier die Änderungen und Befehle."_s);
        return;
    }
    QString text = u"%1, %2 – %3"_s.arg(FTicket.Target, FTicket.Time.toString(u"dd.MM.yyyy HH:mm:ss"_s),
                                         PreviewCounts(FTicket));
    if (FOutdated)
        text = u"Veraltet (seither geändert, \"Vorschau\" erneut ausführen): "_s + text;
    FHeading->setText(text);
}

void TPreviewPane::TintLines()
{
    QList<QTextEdit::ExtraSelection> marks;
    for (QTextBlock block = FText->document()->begin(); block.isValid(); block = block.next()) {
        const TPreviewLineKind kind = PreviewLineKind(block.text());
        if (kind == TPreviewLineKind::Plain)
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor); // every line of a wrapped one
        mark.format.setBackground(TintColor(kind == TPreviewLineKind::Error ? TTint::Red : TTint::Amber, false));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.append(mark);
    }
    FText->setExtraSelections(marks);
}

} // namespace Kelmar
