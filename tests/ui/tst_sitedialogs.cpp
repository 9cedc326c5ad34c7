// The site name dialog and the stack dialog on real widgets (offscreen): their rows and
// initial values, the OK rules and their messages, what OK returns and that Cancel changes
// nothing, and screenshots of both in the dark skin.
#include "ui/dialogs/namedialog.h"
#include "ui/dialogs/stackdialog.h"
#include "ui/theme/appskin.h"
#include "scripteduser.h"
#include "testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

TStackEdit SampleStack()
{
    TStackEdit e;
    e.Name = u"Hauptgebäude Keller"_s;
    e.Host = u"10.20.0.1"_s;
    e.User = u"super"_s;
    e.HostKey = u"SHA256:AbCdEf0123456789"_s;
    e.Notes = u"Rack 3\nUSV: ja"_s;
    e.EnablePassword = u"en-pw"_s;
    e.SshPort = 2222;
    return e;
}

// The texts of the body's labels, top to bottom.
QStringList LabelTexts(const QDialog &Dialog)
{
    QList<QLabel *> labels = Dialog.findChildren<QLabel *>();
    std::stable_sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
    QStringList texts;
    for (QLabel *l : labels)
        texts << l->text();
    return texts;
}

} // namespace

class TestSiteDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { ApplySkin(skLight); }

    // ---------------------------------------------------------------- name dialog

    void nameDialogRows()
    {
        TScriptedUser user;
        TNameDialog d(user, u"Standort bearbeiten"_s, u"Labor"_s, u"Notiz"_s);
        d.show(); // lays the rows out
        QCOMPARE(d.windowTitle(), u"Standort bearbeiten"_s);
        QCOMPARE(d.size(), QSize(520, 420));
        QCOMPARE(LabelTexts(d), (QStringList{u"Name des Standorts:"_s, u"Notizen (Adresse, Ansprechpartner, Hinweise):"_s}));
        QCOMPARE(d.FNameEdit->text(), u"Labor"_s);
        QCOMPARE(d.FNameEdit->maxLength(), 80);
        QCOMPARE(d.FNotes->toPlainText(), u"Notiz"_s);
        QVERIFY(d.FNameEdit->y() < d.FNotes->y());
    }

    void nameDialogOk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("trimmed name, notes as typed")
            << u"  Lager Süd "_s << u"  Tor 2\n\nAnsprechpartner: Frau Ko  "_s << true << u"Lager Süd"_s;
        QTest::newRow("empty name") << QString() << u"x"_s << false << QString();
        QTest::newRow("name of blanks") << u"   "_s << u"x"_s << false << QString();
    }
    void nameDialogOk()
    {
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(bool, accepted);
        QFETCH(QString, expectedName);
        TScriptedUser user;
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TNameDialog &>(dialog);
            d.FNameEdit->setText(name);
            d.FNotes->setPlainText(notes);
            d.show();
            QTest::keyClick(d.FNameEdit, Qt::Key_Return); // Enter is "OK"
            if (!accepted) { // refused: still open with the entries as typed
                QCOMPARE(d.result(), int(QDialog::Rejected));
                QCOMPARE(d.FNameEdit->text(), name);
                QCOMPARE(d.FNotes->toPlainText(), notes);
                d.reject();
            }
        };
        QString outName = u"Alt"_s, outNotes = u"alte Notiz"_s;
        QCOMPARE(ShowNameDialog(user, u"Neuer Standort"_s, outName, outNotes), accepted);
        if (accepted) {
            QCOMPARE(outName, expectedName);
            QCOMPARE(outNotes, notes);
            QCOMPARE(user.Messages, QStringList{u"dialog: Neuer Standort"_s});
        } else {
            QCOMPARE(outName, u"Alt"_s);
            QCOMPARE(outNotes, u"alte Notiz"_s);
            QCOMPARE(user.Messages, (QStringList{u"dialog: Neuer Standort"_s, u"info: Bitte einen Namen eingeben."_s}));
        }
    }

    void nameDialogCancelAndLimit()
    {
        TScriptedUser user;
        user.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TNameDialog &>(dialog);
            d.FNameEdit->clear();
            QTest::keyClicks(d.FNameEdit, QString(90, u'x'));
            QCOMPARE(d.FNameEdit->text().size(), 80);
            d.FNotes->setPlainText(u"neu"_s);
            d.show();
            QTest::keyClick(&d, Qt::Key_Escape);
        };
        QString name = u"Labor"_s, notes = u"Notiz"_s;
        QVERIFY(!ShowNameDialog(user, u"Standort bearbeiten"_s, name, notes));
        QCOMPARE(name, u"Labor"_s);
        QCOMPARE(notes, u"Notiz"_s);
    }

    // ---------------------------------------------------------------- stack dialog

    void stackDialogRows()
    {
        TScriptedUser user;
        TStackDialog d(user, u"Stack bearbeiten"_s, SampleStack());
        d.show();
        QCOMPARE(d.windowTitle(), u"Stack bearbeiten"_s);
        QCOMPARE(d.size(), QSize(560, 640));
        QCOMPARE(LabelTexts(d),
                 (QStringList{u"Name (z.B. \"Hauptgebäude Keller\"):"_s, u"IP-Adresse / Hostname (Active Controller):"_s,
                              u"SSH-Port:"_s, u"Benutzer:"_s,
                              u"Hostkey (Fingerprint, wird beim ersten Verbinden nach Rückfrage übernommen):"_s,
                              u"Enable-Passwort (optional, leer = Login-Passwort):"_s,
                              u"Passwörter werden nur lokal gespeichert und nicht mit dem Standort weitergegeben."_s,
                              u"Notizen:"_s}));
        QList<QLineEdit *> edits{d.FNameEdit, d.FHost, d.FPort, d.FUser, d.FHostKey, d.FEnablePassword};
        for (int i = 1; i < edits.size(); ++i)
            QVERIFY(edits[i - 1]->y() < edits[i]->y()); // in the table's order
        QCOMPARE(d.FNameEdit->text(), u"Hauptgebäude Keller"_s);
        QCOMPARE(d.FNameEdit->maxLength(), 80);
        QCOMPARE(d.FHost->text(), u"10.20.0.1"_s);
        QCOMPARE(d.FPort->text(), u"2222"_s);
        QCOMPARE(d.FPort->maxLength(), 5);
        QCOMPARE(d.FUser->text(), u"super"_s);
        QCOMPARE(d.FHostKey->text(), u"SHA256:AbCdEf0123456789"_s);
        QCOMPARE(d.FHostKey->placeholderText(), u"SHA256:...  (leer = beim nächsten Verbinden neu bestätigen)"_s);
        QCOMPARE(d.FEnablePassword->text(), u"en-pw"_s);
        QCOMPARE(d.FEnablePassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d.FNotes->toPlainText(), u"Rack 3\nUSV: ja"_s);
    }

    // The port field takes digits only, at most five.
    void stackDialogPortTyping()
    {
        TScriptedUser user;
        TStackDialog d(user, u"Neuer Stack"_s, SampleStack());
        d.FPort->clear();
        QTest::keyClicks(d.FPort, u"2a2-x"_s);
        QCOMPARE(d.FPort->text(), u"22"_s);
        QTest::keyClicks(d.FPort, u"12345"_s);
        QCOMPARE(d.FPort->text(), u"22123"_s);
    }

    void stackDialogRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("enable");
        const QString portMessage = u"Der SSH-Port muss zwischen 1 und 65535 liegen."_s;
        QTest::newRow("port 0") << u"A"_s << u"0"_s << portMessage << QString();
        QTest::newRow("port 65536") << u"A"_s << u"65536"_s << portMessage << QString();
        QTest::newRow("port empty") << u"A"_s << QString() << portMessage << QString();
        QTest::newRow("port blanks") << u"A"_s << u"  "_s << portMessage << QString();
        QTest::newRow("name before port") << u"  "_s << u"0"_s << u"Bitte einen Namen eingeben."_s << QString();
        QTest::newRow("enable password with a line break")
            << u"A"_s << u"22"_s
            << u"Das Enable-Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche Passwörter "
               u"werden nicht unterstützt."_s
            << u"en\nwrite memory"_s;
    }
    void stackDialogRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(QString, enable);
        TScriptedUser user;
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FNameEdit->setText(name);
            d.FPort->setText(port);
            if (!enable.isEmpty())
                d.FEnablePassword->setText(enable);
            d.OkButton()->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(d.FPort->text(), port);
            d.CancelButton()->click();
        };
        TStackEdit edit = SampleStack();
        QVERIFY(!ShowStackDialog(user, u"Neuer Stack"_s, edit));
        QCOMPARE(user.Messages, (QStringList{u"dialog: Neuer Stack"_s, u"info: "_s + message}));
        QCOMPARE(edit.Name, SampleStack().Name);
        QCOMPARE(edit.SshPort, 2222);
    }

    void stackDialogOk_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("expectedPort");
        QTest::newRow("22") << u"22"_s << 22;
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("65535") << u"65535"_s << 65535;
        QTest::newRow("leading zeros") << u"00830"_s << 830;
    }
    void stackDialogOk()
    {
        QFETCH(QString, port);
        QFETCH(int, expectedPort);
        TScriptedUser user;
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FNameEdit->setText(u"  Halle 2 "_s);
            d.FHost->setText(u" sw-halle2.example.net "_s);
            d.FPort->setText(port);
            d.FUser->setText(u" admin "_s);
            d.FHostKey->setText(u"  SHA256:neu  "_s);
            d.FEnablePassword->setText(u" geheim "_s);
            d.FNotes->setPlainText(u"  Notiz  \n"_s);
            d.OkButton()->click();
        };
        TStackEdit edit = SampleStack();
        QVERIFY(ShowStackDialog(user, u"Stack bearbeiten"_s, edit));
        QCOMPARE(edit.Name, u"Halle 2"_s);
        QCOMPARE(edit.Host, u"sw-halle2.example.net"_s);
        QCOMPARE(edit.SshPort, expectedPort);
        QCOMPARE(edit.User, u"admin"_s);
        QCOMPARE(edit.HostKey, u"SHA256:neu"_s);
        QCOMPARE(edit.EnablePassword, u" geheim "_s); // not trimmed
        QCOMPARE(edit.Notes, u"  Notiz  \n"_s);
    }

    void stackDialogCancel()
    {
        TScriptedUser user;
        user.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FNameEdit->setText(u"Anders"_s);
            d.FHostKey->clear();
            d.FEnablePassword->setText(u"x"_s);
            d.CancelButton()->click();
        };
        TStackEdit edit = SampleStack();
        QVERIFY(!ShowStackDialog(user, u"Stack bearbeiten"_s, edit));
        QCOMPARE(edit.Name, SampleStack().Name);
        QCOMPARE(edit.HostKey, SampleStack().HostKey);
        QCOMPARE(edit.EnablePassword, SampleStack().EnablePassword);
    }

    void screenshots()
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(folder));
        ApplySkin(skDark);
        QCOMPARE(CurrentSkin(), skDark);
        TScriptedUser user;
        TNameDialog name(user, u"Neuer Standort"_s, u"Lager Süd"_s, u"Tor 2, Ansprechpartner: Frau Ko"_s);
        TStackDialog stack(user, u"Stack bearbeiten"_s, SampleStack());
        const QList<std::pair<QDialog *, QString>> shots{{&name, u"namedialog"_s}, {&stack, u"stackdialog"_s}};
        for (const auto &[dialog, file] : shots) {
            dialog->show();
            const QPixmap shot = dialog->grab();
            QVERIFY(!shot.isNull());
            const QString path = folder + u'/' + file + u"-Dunkel.png"_s;
            QVERIFY2(shot.save(path), qPrintable(path));
        }
    }
};

KELMAR_TEST(TestSiteDialogs)
#include "tst_sitedialogs.moc"
