// The preview pane of the window: "Vorschau" shows the preview's lines (as the log keeps them)
// on the "Vorschau" tab page, wrapped, warnings and errors tinted, outdated after a change;
// "Kopieren" puts the change ticket on the clipboard, "Speichern …" writes it to a file;
// "Vorschau – alle Stacks" fills the same pane. Screenshots of the pane in the dark and the
// light skin.
#include "runfolder.h"
#include "sites/workstation.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/theme/appskin.h"
#include "ui/theme/themecolors.h"
#include "ui/widgets/previewpane.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString FirstCommand = u"  vlan 50 name Kameras by port"_s;
const QString Warning = u"ACHTUNG: VLAN 50 wird auf den Ports 1/1/4 geplant, aber kein Uplink des Stacks führt es."_s;

// A renamed and a new VLAN, a port moved into the new VLAN (a warning: no uplink carries
// it), a port named; 13 commands.
bool PlanSmallChange(TWindowKit &Kit)
{
    return Kit.PlanVlanName(20, u"Voice"_s) && Kit.PlanNewVlan(50, u"Kameras"_s) && Kit.PlanUntagged(P(1, 1, 4), 50)
        && Kit.PlanName(P(2, 1, 6), u"Kamera Hof"_s);
}

// The log from the last line starting with Heading on.
QStringList LogFrom(const QStringList &Log, const QString &Heading)
{
    for (qsizetype i = Log.size() - 1; i >= 0; --i)
        if (Log.at(i).startsWith(Heading))
            return Log.mid(i);
    return {};
}

QStringList PaneLines(const TPreviewPane *Pane) { return Pane->TextView()->toPlainText().split(u'\n'); }

// The tinted lines of the pane, "colour: text".
QStringList TintedLines(const TPreviewPane *Pane)
{
    QStringList lines;
    for (const QTextEdit::ExtraSelection &s : Pane->TextView()->extraSelections()) {
        const QColor c = s.format.background().color();
        const QString colour = c == TintColor(TTint::Red, false) ? u"rot"_s
            : c == TintColor(TTint::Amber, false)                  ? u"gelb"_s
                                                                   : c.name(QColor::HexArgb);
        lines << colour + u": "_s + s.cursor.block().text();
    }
    return lines;
}

// The window over the fixture, its address typed in, the small change planned and previewed.
void PreviewSmallChange(TWindowKit &Kit)
{
    Kit.ShowFixture();
    Kit.Window->edHost->setText(u"10.0.0.1"_s);
    QVERIFY(PlanSmallChange(Kit));
    Kit.Window->btnPreview->click();
}

// Mean lightness of a widget as drawn.
int MeanLightness(QWidget *W)
{
    const QImage image = W->grab().toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.pixelColor(x, y).lightness();
    return int(sum / (qint64(image.width()) * image.height()));
}

} // namespace

class TestPreviewPane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ApplySkin(skLight); }

    // The pane shows what the log shows, in front, with the counts; the log keeps its lines.
    void previewFillsThePane()
    {
        TWindowKit kit;
        TFormMain &w = *kit.Window;
        QVERIFY(!w.PreviewPane->CopyButton()->isEnabled()); // nothing to copy before a preview
        PreviewSmallChange(kit);
        QCOMPARE(kit.User.Messages, QStringList());
        QCOMPARE(w.Tabs->currentWidget(), w.PreviewPane);
        QCOMPARE(w.Tabs->tabText(w.Tabs->currentIndex()), u"Vorschau"_s);
        QVERIFY(w.FFace->isHidden()); // its height goes to the pane

        const QStringList log = LogFrom(kit.LogLines(), u"=== Vorschau ==="_s);
        QCOMPARE(log.last(), u"2 VLAN-Änderungen, 2 Ports, 13 Befehle. Mit \"Anwenden\" ausführen."_s);
        QCOMPARE(PaneLines(w.PreviewPane), log);
        QVERIFY(log.contains(FirstCommand));
        QCOMPARE(TintedLines(w.PreviewPane), QStringList{u"gelb: "_s + Warning});
        const QString heading = w.PreviewPane->Heading()->text();
        QVERIFY2(heading.startsWith(u"Lab (10.0.0.1), "_s), qPrintable(heading));
        QVERIFY2(heading.endsWith(u" – 13 Befehle, 1 Warnung, keine Fehler"_s), qPrintable(heading));
        QVERIFY(w.PreviewPane->CopyButton()->isEnabled());
        w.Tabs->setCurrentWidget(w.TabPorts);
        QVERIFY(!w.FFace->isHidden());
    }

    // Errors stand in the pane, tinted; the box still points to them.
    void previewWithErrors()
    {
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        kit.PlanStored({TPendingPort{P(1, 1, 5), true, 77, {20}, false, {}}}, {});
        w.btnPreview->click();
        QCOMPARE(kit.User.Messages, QStringList{u"error: Die Vorschau enthält Fehler - siehe Protokoll."_s});
        const QString error = u"FEHLER: VLAN(s) existieren nicht: 77 - bitte in der VLAN-Verwaltung anlegen"_s;
        QCOMPARE(PaneLines(w.PreviewPane).last(), error);
        QCOMPARE(TintedLines(w.PreviewPane), QStringList{u"rot: "_s + error});
        QVERIFY(w.PreviewPane->Heading()->text().endsWith(u" – 0 Befehle, 0 Warnungen, 1 Fehler"_s));
    }

    // Long lines wrap at the pane's width: nothing lies beyond its right edge.
    void longLinesWrap()
    {
        TWindowKit kit;
        PreviewSmallChange(kit);
        TFormMain &w = *kit.Window;
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTextBlock header = w.PreviewPane->TextView()->document()->findBlockByNumber(
            int(PaneLines(w.PreviewPane).indexOf(QString(110, u'-'))));
        QVERIFY(header.isValid());
        QVERIFY(header.layout()->lineCount() > 1);
        QCOMPARE(w.PreviewPane->TextView()->horizontalScrollBar()->maximum(), 0);
    }

    // A change of the plans after the preview: the pane says the preview is outdated.
    void changeOutdatesThePreview()
    {
        TWindowKit kit;
        PreviewSmallChange(kit);
        TFormMain &w = *kit.Window;
        QVERIFY(!w.PreviewPane->IsOutdated());
        QVERIFY(kit.PlanName(P(1, 1, 7), u"neu"_s));
        QVERIFY(w.PreviewPane->IsOutdated());
        QVERIFY(w.PreviewPane->Heading()->text().startsWith(u"Veraltet"_s));
        QCOMPARE(PaneLines(w.PreviewPane).last(), u"2 VLAN-Änderungen, 2 Ports, 13 Befehle. Mit \"Anwenden\" ausführen."_s);
        w.btnPreview->click();
        QVERIFY(!w.PreviewPane->IsOutdated());
    }

    // "Kopieren" and "Speichern …" hand on the same ticket: stack, time, user, the lines.
    void copyAndSave()
    {
        TWindowKit kit;
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        PreviewSmallChange(kit);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        TFormMain &w = *kit.Window;
        const QStringList preview = LogFrom(kit.LogLines(), u"=== Vorschau ==="_s);

        const auto checkTicket = [&](const QStringList &Lines) {
            QCOMPARE(Lines.value(0), u"Vorschau der VLAN-Änderungen"_s);
            QCOMPARE(Lines.value(1), u"Standort: Labor"_s);
            QCOMPARE(Lines.value(2), u"Stack:    Lab (10.0.0.1)"_s);
            QVERIFY(Lines.value(3).startsWith(u"Zeit:     "_s));
            const QDateTime time = QDateTime::fromString(Lines.value(3).mid(10), u"dd.MM.yyyy HH:mm:ss"_s);
            QVERIFY2(time >= before && time <= after, qPrintable(Lines.value(3)));
            QCOMPARE(Lines.value(4), u"Benutzer: %1 (Rechner %2)"_s.arg(CurrentUserName(), CurrentMachineName()));
            QCOMPARE(Lines.value(5), u"Umfang:   13 Befehle, 1 Warnung, keine Fehler"_s);
            QCOMPARE(Lines.value(6), QString());
            QCOMPARE(Lines.mid(7), preview); // every command line, the warning, the summary
        };

        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(w.PreviewPane->CopyButton(), Qt::LeftButton);
        QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.endsWith(u'\n'));
        copied.chop(1);
        checkTicket(copied.split(u'\n'));
        QCOMPARE(kit.LogLines().last(), u"Vorschau in die Zwischenablage kopiert."_s);

        // A name without extension gets ".txt"; the file is UTF-8 with BOM and CR LF line ends.
        const QString file = kit.Folder.FilePath(u"ticket-4711"_s);
        kit.User.Files = {file};
        QTest::mouseClick(w.PreviewPane->SaveButton(), Qt::LeftButton);
        QCOMPARE(kit.User.Messages, QStringList());
        QFile saved(file + u".txt"_s);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QString text = QString::fromUtf8(bytes.mid(3, bytes.size() - 5));
        QCOMPARE(text.count(u'\n'), text.count(u"\r\n"_s));
        checkTicket(text.split(u"\r\n"_s));
        QCOMPARE(kit.LogLines().last(), u"Vorschau gespeichert: "_s + file + u".txt"_s);

        // Cancelling the file dialog writes nothing.
        kit.User.Files.clear();
        const QStringList logBefore = kit.LogLines();
        w.PreviewPane->SaveButton()->click();
        QCOMPARE(kit.LogLines(), logBefore);
    }

    // "Vorschau – alle Stacks" fills the same pane with its lines.
    void allStacksFillTheSamePane()
    {
        TCampusKit c;
        TFormMain &w = *c.Kit.Window;
        TSite *site = w.Site();
        TSiteGroup *group = site->AddGroup(u"Kameras"_s);
        group->Untagged = 30;
        for (TSiteStack *s : {c.North, c.South, c.Store})
            site->SetPortGroup(s->Id, P(1, 1, 7), group);
        w.Tabs->setCurrentWidget(w.TabGroups);
        w.btnMultiPreview->click();
        QCOMPARE(w.Tabs->currentWidget(), w.PreviewPane);
        const QStringList log = LogFrom(c.Kit.LogLines(), u"=== Vorschau – alle Stacks"_s);
        QVERIFY(log.contains(u"    untagged ethe 1/1/7"_s));
        QCOMPARE(PaneLines(w.PreviewPane), log);
        const QString notReady = u"  ACHTUNG: keine IP eingetragen – wird bei \"Anwenden – alle Stacks\" übersprungen."_s;
        QVERIFY(TintedLines(w.PreviewPane).contains(u"gelb: "_s + notReady));
        const TPreviewTicket &ticket = w.PreviewPane->Ticket();
        QCOMPARE(ticket.Site, u"Campus"_s);
        QCOMPARE(ticket.Target, u"alle Stacks"_s);
        QCOMPARE(ticket.Errors, qsizetype(0));
        QVERIFY(ticket.Commands >= 3); // both stacks' "vlan 30", "untagged ethe 1/1/7", "exit"
        QVERIFY(ticket.Warnings >= 1);
    }

    // The pane after a preview in both skins: the first command line in view, and the text
    // on the skin's background.
    void screenshots()
    {
        TWindowKit kit;
        PreviewSmallChange(kit);
        TFormMain &w = *kit.Window;
        w.resize(1366, 728); // a small screen's work area
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPlainTextEdit *text = w.PreviewPane->TextView();
        const QTextBlock command = text->document()->findBlockByNumber(int(PaneLines(w.PreviewPane).indexOf(FirstCommand)));
        QVERIFY(command.isValid());
        const QString folder = KelmarTest::ScreenshotFolder();
        for (TAppSkin skin : {skDark, skLight}) {
            w.SetSkin(skin);
            QCoreApplication::processEvents();
            const QRect line = text->cursorRect(QTextCursor(command));
            QVERIFY2(text->viewport()->rect().contains(line),
                     qPrintable(u"the first command line lies at %1, the view is %2 high"_s.arg(line.y())
                                    .arg(text->viewport()->height())));
            const int lightness = MeanLightness(text->viewport());
            QVERIFY2(skin == skDark ? lightness < 90 : lightness > 180, qPrintable(QString::number(lightness)));
            const QPixmap shot = w.grab();
            const QString file = folder + u"/talmero-previewpane-"_s + SkinName(skin) + u".png"_s;
            QVERIFY2(shot.save(file), qPrintable(file));
        }
    }
};

TALMERO_TEST(TestPreviewPane)
#include "tst_previewpane.moc"
