// Names that would become other commands, through every way a name enters the window: the
// port dialog, the VLAN dialogs, the bulk-edit row, the port and VLAN lists, the group
// dialogs. Each form is refused with a message naming where it came from, no plan changes,
// and "Vorschau" offers nothing to send.
#include "injectionforms.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/assigndialog.h"
#include "ui/dialogs/groupdialog.h"
#include "ui/dialogs/portdialog.h"
#include "ui/dialogs/vlandialog.h"
#include "ui/dialogs/vlanmembersdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The plans of the window, as text, to see that nothing changed.
QStringList Plans(TFormMain &W)
{
    QStringList text;
    for (const TPortRow &row : W.Plan().Rows())
        text << PortToStr(row.Port) + u' ' + QString::number(row.SollU) + u' ' + VlanListToStr(row.SollT) + u' '
                + row.SollName;
    for (const TVlanPlan &plan : W.Plan().Vlans())
        text << u"vlan %1 %2 %3"_s.arg(plan.Vid).arg(plan.Name).arg(plan.Delete);
    return text;
}

QString CsvCellOf(const QString &Name)
{
    QString quoted = Name;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

// The one box of the refusal: it starts with the place and names the rule.
void VerifyRefusal(const QStringList &Messages, const QString &Start, const QString &Rule)
{
    QVERIFY2(Messages.size() >= 1, qPrintable(Messages.join(u'|')));
    const QString &box = Messages.last();
    QVERIFY2(box.startsWith(Start) && box.contains(Rule) && box.contains(u"erlaubt sind nur druckbare Zeichen"_s),
             qPrintable(box));
}

} // namespace

class TestNameInjection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyEntryPath_data() { AddInjectionRows(); }
    void everyEntryPath()
    {
        QFETCH(QString, name);
        TWindowKit kit;
        kit.ShowFixture();
        TFormMain &w = *kit.Window;
        const QStringList before = Plans(w);
        TScriptedUser &user = kit.User;
        const auto typeAndOk = [&name](QLineEdit *Edit, QPushButton *Ok) {
            Edit->setText(name);
            Ok->click();
        };

        // Port dialog.
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TPortDialog &>(D);
            typeAndOk(d.NameEdit(), d.OkButton());
        };
        w.EditPort(w.FindOrAddRow(P(1, 1, 5)));
        VerifyRefusal(user.Messages, u"info: Port 1/1/5: Der Portname enthält "_s, QString());

        // New VLAN and the members dialog of an existing one.
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TVlanDialog &>(D);
            d.IdEdit()->setText(u"60"_s);
            typeAndOk(d.NameEdit(), d.OkButton());
        };
        w.btnVlanNew->click();
        VerifyRefusal(user.Messages, u"info: Der VLAN-Name enthält "_s, QString());
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TVlanMembersDialog &>(D);
            typeAndOk(d.NameEdit(), d.OkButton());
        };
        w.EditVlanMembers(10);
        VerifyRefusal(user.Messages, u"info: Der VLAN-Name enthält "_s, QString());

        // Bulk-edit row.
        w.edBulkPorts->setText(u"1/1/5-6"_s);
        w.edBulkName->setText(name);
        w.btnBulkApply->click();
        VerifyRefusal(user.Messages, u"error: Port-Name (Massenbearbeitung): Der Portname enthält "_s, QString());
        w.edBulkName->clear();

        // Port list and VLAN list, the name quoted as a spreadsheet writes it.
        user.Files << kit.Folder.WriteFile(u"ports.csv"_s, u"port;name\n1/1/4;Drucker\n1/1/5;"_s + CsvCellOf(name) + u"\n"_s);
        w.btnCsvImport->click();
        VerifyRefusal(user.Messages, u"error: CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\nZeile 3, Spalte „name“, "_s,
                      u": Der Portname enthält "_s);
        user.Files << kit.Folder.WriteFile(u"vlans.csv"_s, u"vlan;name\n61;Kameras\n62;"_s + CsvCellOf(name) + u"\n"_s);
        w.btnVlanCsvImport->click();
        VerifyRefusal(user.Messages,
                      u"error: VLAN-CSV: 1 Problem(e) in der Datei – nichts übernommen.\r\nZeile 3, Spalte „name“, "_s,
                      u": Der VLAN-Name enthält "_s);

        // Group dialog and the new group of the assign dialog.
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TGroupDialog &>(D);
            typeAndOk(d.NameEdit(), d.OkButton());
        };
        w.btnGroupNew->click();
        VerifyRefusal(user.Messages, u"info: Der Gruppenname enthält "_s, QString());
        user.DialogScripts << [&](QDialog &D) {
            auto &d = dynamic_cast<TAssignDialog &>(D);
            d.findChild<QLineEdit *>(u"edSpec"_s)->setText(u"1/1/5"_s);
            d.findChild<QLineEdit *>(u"edNewGroup"_s)->setText(name);
            d.OkButton()->click();
        };
        w.btnAssignGroup->click();
        VerifyRefusal(user.Messages, u"info: Der Gruppenname enthält "_s, QString());

        QVERIFY(user.DialogScripts.isEmpty());
        QCOMPARE(Plans(w), before);
        QVERIFY(w.Site()->Groups.empty());
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
    }

    // A name read from the switch that breaks the rule is shown with its characters made
    // visible; left as it is, nothing is planned for it; a valid name replaces it.
    void readNameShownAndKept()
    {
        TWindowKit kit;
        auto state = TWindowKit::FixtureState();
        state->PortNames.insert(P(1, 1, 5), u"Kam\u007fera"_s);
        kit.ShowFixture();
        kit.Window->ShowState(std::move(state), u"Testdaten"_s, false);
        TFormMain &w = *kit.Window;
        const int row = w.FindOrAddRow(P(1, 1, 5));
        QCOMPARE(w.Plan().Rows()[row].IstName, u"Kam\u007fera"_s);

        kit.User.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TPortDialog &>(D);
            QCOMPARE(d.NameEdit()->text(), u"Kam\u2421era"_s);
            d.OkButton()->click(); // unchanged: accepted, the name stays as read
        };
        w.EditPort(row);
        QCOMPARE(kit.User.Messages, QStringList{u"dialog: Port 1/1/5 bearbeiten"_s});
        QCOMPARE(w.Plan().Rows()[row].SollName, u"Kam\u007fera"_s);
        QVERIFY(!w.Plan().Rows()[row].Changed());
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), QStringList());

        kit.User.DialogScripts << [](QDialog &D) {
            auto &d = dynamic_cast<TPortDialog &>(D);
            d.NameEdit()->setText(u"Kamera"_s);
            d.OkButton()->click();
        };
        w.EditPort(row);
        w.btnPreview->click();
        QCOMPARE(w.Plan().PendingCommands(), (QStringList{u"interface ethernet 1/1/5"_s, u"port-name Kamera"_s, u"exit"_s}));
    }
};

TALMERO_TEST(TestNameInjection)
#include "tst_nameinjection.moc"
