// The site name dialog, the site dialog with its login and the stack dialog on real widgets
// (offscreen): their rows and initial values, which login applies, the OK rules and their
// messages, what OK returns and that Cancel changes nothing, and screenshots in the dark skin.
#include "runfolder.h"
#include "scripteduser.h"
#include "simswitch.h"
#include "testregistry.h"
#include "ui/dialogs/namedialog.h"
#include "ui/dialogs/sitedialog.h"
#include "ui/dialogs/stackdialog.h"
#include "ui/theme/appskin.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// Sets no KeyFile and leaves SiteLogin at its default, so a dialog built from it starts with an
// empty key field and the own login in force. Tests that cancel compare their edit with a fresh
// call, so it has to return the same values each time.
TStackEdit SampleStack()
{
    TStackEdit e;
    e.Name = u"Hauptgebäude Keller"_s;
    e.Host = u"10.20.0.1"_s;
    e.User = u"super"_s;
    e.HostKey = u"SHA256:AbCdEf0123456789"_s;
    e.Notes = u"Rack 3\nUSV: ja"_s;
    e.EnablePassword = u"en-pw"_s;
    // Differs from the ports the tests enter, so a port that was wrongly taken over or wrongly
    // kept shows up.
    e.SshPort = 2222;
    // Filled although the own login applies at first: the dialog needs this text as soon as the
    // site's login is ticked, and shows it after "Es gilt: Login des Standorts – ".
    e.SiteLoginText = u"Benutzer „netz“, Passwort"_s;
    return e;
}

// The texts of the body's labels, top to bottom.
QStringList LabelTexts(const QDialog &Dialog)
{
    // findChildren returns the labels in the order of the object tree, which need not be the order
    // on screen. The y() used for sorting is relative to a label's parent and is only set once the
    // rows are laid out, so callers show the dialog first. Labels at the same height keep their
    // tree order.
    QList<QLabel *> labels = Dialog.findChildren<QLabel *>();
    std::stable_sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
    QStringList texts;
    for (QLabel *l : labels)
        texts << l->text();
    return texts;
}

} // namespace

// Two kinds of test work side by side. Some build a dialog directly and look at its widgets; the
// others queue a script in TScriptedUser, call the Show… function, and the script then plays the
// user on the open dialog. The script has to be queued before the call and has to close the dialog
// itself. Messages records the dialog's title first and then the info boxes, so comparing the
// whole list also proves that no further box appeared.
class TestSiteDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The skin belongs to the whole application and screenshots() leaves it dark, so it is set
    // back once after the last test of this class.
    void cleanupTestCase() { ApplySkin(skLight); }

    // ---------------------------------------------------------------- name dialog

    void nameDialogRows()
    {
        TScriptedUser user;
        // No script is needed here: the dialog is built directly and never run through
        // ShowNameDialog.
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

    // Only the name is trimmed; the notes come back with their leading and trailing blanks and the
    // empty line. Refused rows leave expectedName empty because it is not read for them.
    void nameDialogOk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("trimmed name, notes as typed")
            << u"  Lager Süd "_s << u"  Tor 2\n\nAnsprechpartner: Frau Ko  "_s << true << u"Lager Süd"_s;
        QTest::newRow("empty name") << QString() << u"x"_s << false << QString();
        // Blanks count as no name, since the rule looks at the trimmed text.
        QTest::newRow("name of blanks") << u"   "_s << u"x"_s << false << QString();
    }
    void nameDialogOk()
    {
        QFETCH(QString, name);
        QFETCH(QString, notes);
        QFETCH(bool, accepted);
        QFETCH(QString, expectedName);
        TScriptedUser user;
        // The cast is unchecked, so the script has to match the Show… function called below. A
        // failing QCOMPARE in here leaves only the script, not the test function.
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TNameDialog &>(dialog);
            d.FNameEdit->setText(name);
            d.FNotes->setPlainText(notes);
            // QDialog clicks its default button on Enter only while that button is visible, so the
            // dialog has to be shown before the key is sent.
            d.show();
            QTest::keyClick(d.FNameEdit, Qt::Key_Return); // Enter is "OK"
            if (!accepted) { // refused: still open with the entries as typed
                // Rejected is also the result of a dialog that has not been finished yet, so this
                // proves only that OK was not accepted.
                QCOMPARE(d.result(), int(QDialog::Rejected));
                QCOMPARE(d.FNameEdit->text(), name);
                QCOMPARE(d.FNotes->toPlainText(), notes);
                // A refused OK leaves the dialog open; rejecting it lets ShowNameDialog return
                // false.
                d.reject();
            }
        };
        // Both strings go in as initial values and come out as the result. The old values differ
        // from every row's entries, so an unwanted write after a refusal would be noticed.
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
            // Typed key by key, so the limit is met the way a user meets it: of 90 characters the
            // first 80 stay and the last 10 are dropped.
            QTest::keyClicks(d.FNameEdit, QString(90, u'x'));
            QCOMPARE(d.FNameEdit->text().size(), 80);
            // Changes the notes as well, so that Escape has two entries to discard.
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
        QCOMPARE(d.size(), QSize(560, 760));
        // The line telling which login applies is a label too and therefore appears in this list.
        // The check box above it is not, so its text and position are checked separately below.
        QCOMPARE(LabelTexts(d),
                 (QStringList{u"Name (z.B. \"Hauptgebäude Keller\"):"_s, u"IP-Adresse / Hostname (Active Controller):"_s,
                              u"SSH-Port:"_s,
                              u"Hostkey (Fingerprint, wird beim ersten Verbinden nach Rückfrage übernommen):"_s,
                              u"Es gilt: eigener Login"_s, u"Benutzer:"_s,
                              u"SSH-Schlüsseldatei (optional, PuTTY .ppk oder OpenSSH):"_s,
                              u"Enable-Passwort (optional, leer = Login-Passwort):"_s,
                              u"Passwörter werden nur lokal gespeichert und nicht mit dem Standort weitergegeben."_s,
                              u"Notizen:"_s}));
        QCOMPARE(d.FSiteLogin->text(), u"Login des Standorts verwenden"_s);
        QVERIFY(!d.FSiteLogin->isChecked());
        QVERIFY(d.FSiteLogin->y() < d.FLoginApplies->y());
        // SampleStack() names no key file; the placeholder is what the user sees in the empty
        // field.
        QVERIFY(d.FKeyFile->text().isEmpty());
        QCOMPARE(d.FKeyFile->placeholderText(), u"leer = Anmeldung mit Passwort"_s);
        // The y() of a field is relative to its own parent, so fields nested in a container of
        // their own could not be compared by it. mapTo turns each top left corner into dialog
        // coordinates first.
        QList<QLineEdit *> edits{d.FNameEdit, d.FHost, d.FPort, d.FHostKey, d.FUser, d.FKeyFile, d.FEnablePassword};
        for (int i = 1; i < edits.size(); ++i)
            QVERIFY(edits[i - 1]->mapTo(&d, QPoint()).y() < edits[i]->mapTo(&d, QPoint()).y()); // in this order
        QCOMPARE(d.FNameEdit->text(), u"Hauptgebäude Keller"_s);
        QCOMPARE(d.FNameEdit->maxLength(), 80);
        QCOMPARE(d.FHost->text(), u"10.20.0.1"_s);
        QCOMPARE(d.FPort->text(), u"2222"_s);
        // Five digits are enough for 65535 but also allow 99999, so the range still has to be
        // checked on OK.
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
        // The sample's "2222" already takes four of the five places and would distort the result.
        d.FPort->clear();
        QTest::keyClicks(d.FPort, u"2a2-x"_s);
        QCOMPARE(d.FPort->text(), u"22"_s);
        // With "22" in the field three places are left: 1, 2 and 3 go in, 4 and 5 are dropped.
        QTest::keyClicks(d.FPort, u"12345"_s);
        QCOMPARE(d.FPort->text(), u"22123"_s);
    }

    // Each row breaks one rule, apart from "name before port", which breaks two and expects the
    // name's message alone. That fixes the order of the checks and that OK stops at the first
    // failure. Port 65536 is the smallest number above the range and still fits the field's five
    // characters.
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
            // setText gets past the digits-only rule that holds for typing, so even the row with
            // two blanks reaches the check on OK.
            d.FPort->setText(port);
            // An empty column keeps the sample's valid enable password, so that only the name or
            // the port can be the reason for the refusal.
            if (!enable.isEmpty())
                d.FEnablePassword->setText(enable);
            d.OkButton()->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
            // A refused entry stays in the field as it was, ready to be corrected.
            QCOMPARE(d.FPort->text(), port);
            d.CancelButton()->click();
        };
        TStackEdit edit = SampleStack();
        QVERIFY(!ShowStackDialog(user, u"Neuer Stack"_s, edit));
        QCOMPARE(user.Messages, (QStringList{u"dialog: Neuer Stack"_s, u"info: "_s + message}));
        QCOMPARE(edit.Name, SampleStack().Name);
        QCOMPARE(edit.SshPort, 2222);
    }

    // Covers both ends of the valid range, 1 and 65535. "00830" fills all five places and has to
    // be read as decimal 830; a conversion that takes a leading zero as octal would fail on the
    // digit 8.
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
        // Every text gets blanks around it to show which ones are trimmed: name, host, user and
        // host key are, while the enable password and the notes come back unchanged, because
        // blanks can be part of a password.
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
            // An empty host key would mean confirming the switch again at the next connection, so
            // Cancel must not let this through.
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

    // Which login applies is shown and follows the check box; the own login's fields are
    // disabled while the site's applies, and keep their entries.
    void stackDialogLoginChoice()
    {
        TScriptedUser user;
        user.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            // The button for choosing a key file belongs to the own login as well and has to be
            // switched off with the fields.
            const QList<QWidget *> own{d.FUser, d.FKeyFile, d.FChooseKey, d.FEnablePassword};
            QCOMPARE(d.FLoginApplies->text(), u"Es gilt: eigener Login"_s);
            for (QWidget *w : own)
                QVERIFY(w->isEnabled());
            // The sample starts with the box unticked, so one click turns the site's login on.
            d.FSiteLogin->click();
            QCOMPARE(d.FLoginApplies->text(), u"Es gilt: Login des Standorts – Benutzer „netz“, Passwort"_s);
            for (QWidget *w : own)
                QVERIFY(!w->isEnabled());
            // The own key file is not checked while the site's login applies.
            d.FKeyFile->setText(u"/nirgends/alt.ppk"_s);
            // The path set above does not exist. With the own login in force OK would refuse it,
            // as the "missing" row of stackDialogKeyFile shows; being accepted here proves that
            // the check is skipped.
            d.OkButton()->click();
        };
        TStackEdit edit = SampleStack();
        QVERIFY(ShowStackDialog(user, u"Stack bearbeiten"_s, edit));
        QVERIFY(edit.SiteLogin);
        // Disabled fields are still written back, the unchecked key path included, so the own
        // login is not lost when the user returns to it later.
        QCOMPARE(edit.User, u"super"_s);
        QCOMPARE(edit.EnablePassword, u"en-pw"_s);
        QCOMPARE(edit.KeyFile, u"/nirgends/alt.ppk"_s);

        edit.SiteLogin = true;
        // The first dialog reached this state by a click. This one starts in it, so the label and
        // the disabled fields have to be right from construction, without a toggle of the check
        // box.
        TStackDialog shown(user, u"Stack bearbeiten"_s, edit);
        QCOMPARE(shown.FLoginApplies->text(), u"Es gilt: Login des Standorts – Benutzer „netz“, Passwort"_s);
        QVERIFY(!shown.FUser->isEnabled());
    }

    // The key file of the own login: chosen with "...", checked on OK.
    void stackDialogKeyFile_data()
    {
        QTest::addColumn<QString>("file");    // in the test's folder; empty = none entered
        QTest::addColumn<QByteArray>("text"); // written to it; empty = not created
        QTest::addColumn<QString>("message"); // empty = accepted; "%1" = the path
        QTest::newRow("none") << QString() << QByteArray() << QString();
        // Two header lines are the whole file. This row and the protected one differ in the
        // "Encryption" line, which decides between accepted and refused; no key data is needed for
        // the check.
        QTest::newRow("PuTTY key") << u"nord.ppk"_s << QByteArray("PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n")
                                   << QString();
        QTest::newRow("missing") << u"fehlt.ppk"_s << QByteArray() << u"Die SSH-Schlüsseldatei \"%1\" gibt es nicht."_s;
        QTest::newRow("protected PuTTY key")
            << u"geschuetzt.ppk"_s << QByteArray("PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: aes256-cbc\n")
            << u"Der SSH-Schlüssel \"%1\" ist mit einer Passphrase geschützt. TALMERO gibt keine Passphrasen ein: Bitte "
               u"den Schlüssel in den SSH-Agenten laden (ssh-add, unter Windows Pageant), in den Einstellungen "
               u"\"SSH-Agent verwenden\" einschalten und das Feld \"Schlüsseldatei\" leer lassen."_s;
    }
    void stackDialogKeyFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        TTempFolder folder;
        // Without a name the path stays empty instead of naming the folder itself.
        const QString path = file.isEmpty() ? QString() : folder.FilePath(file);
        if (!text.isEmpty()) {
            // The file object ends with this block, which closes the file and writes its content
            // out before the dialog reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        TScriptedUser user;
        // Scripts the file chooser's answer. In the "none" row it is an empty path, and the key
        // field stays empty.
        user.Files << path;
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FChooseKey->click(); // the chooser's answer goes into the field
            QCOMPARE(d.FKeyFile->text(), path);
            d.OkButton()->click();
            // An accepted OK has already closed the dialog; only a refused one needs Cancel to end
            // it.
            if (!message.isEmpty())
                d.CancelButton()->click();
        };
        TStackEdit edit = SampleStack();
        QCOMPARE(ShowStackDialog(user, u"Stack bearbeiten"_s, edit), message.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(edit.KeyFile, path);
            QCOMPARE(user.Messages, QStringList{u"dialog: Stack bearbeiten"_s});
        } else {
            QVERIFY(edit.KeyFile.isEmpty());
            // The dialog names the file with the platform's separators, so on Windows the expected
            // path has backslashes.
            QCOMPARE(user.Messages, (QStringList{u"dialog: Stack bearbeiten"_s, u"info: "_s + message.arg(QDir::toNativeSeparators(path))}));
        }
    }

    // ---------------------------------------------------------------- site dialog

    void siteDialogRowsAndOk()
    {
        TScriptedUser user;
        // The fields are given by position: name, notes, user, password, enable password, key
        // file. All are strings, so a changed order in TSiteEdit would still compile and put the
        // values in the wrong places.
        TSiteEdit start{u"Campus"_s, u"Notiz"_s, u"netz"_s, u"Pw-1"_s, u"En-1"_s, QString()};
        user.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TSiteDialog &>(dialog);
            // Size and label order are valid only after the rows have been laid out.
            d.show();
            QCOMPARE(d.size(), QSize(560, 640));
            QCOMPARE(LabelTexts(d),
                     (QStringList{u"Name des Standorts:"_s,
                                  u"Login des Standorts – gilt für die Stacks mit \"Login des Standorts verwenden\" "
                                  u"(leer = jeder Stack meldet sich mit seinem eigenen Login an):"_s,
                                  u"Benutzer:"_s, u"Passwort:"_s, u"Enable-Passwort (optional, leer = Login-Passwort):"_s,
                                  u"SSH-Schlüsseldatei (optional, PuTTY .ppk oder OpenSSH):"_s,
                                  u"Passwörter und die SSH-Schlüsseldatei werden nur lokal gespeichert und nicht mit "
                                  u"dem Standort weitergegeben."_s,
                                  u"Notizen (Adresse, Ansprechpartner, Hinweise):"_s}));
            QCOMPARE(d.FUser->text(), u"netz"_s);
            QCOMPARE(d.FPassword->text(), u"Pw-1"_s);
            QCOMPARE(d.FPassword->echoMode(), QLineEdit::Password);
            QCOMPARE(d.FEnablePassword->echoMode(), QLineEdit::Password);
            // Name and user get blanks that OK must trim, the password gets blanks that it must
            // keep. The notes are not touched and have to come back as they went in.
            d.FNameEdit->setText(u" Campus Nord "_s);
            d.FUser->setText(u" admin "_s);
            d.FPassword->setText(u" neu "_s);
            // Clearing is a valid entry: an empty enable password means that the login password is
            // used, so the old value must not survive.
            d.FEnablePassword->clear();
            d.OkButton()->click();
        };
        TSiteEdit edit = start;
        QVERIFY(ShowSiteDialog(user, u"Standort bearbeiten"_s, edit));
        QCOMPARE(edit.Name, u"Campus Nord"_s);
        QCOMPARE(edit.User, u"admin"_s);
        QCOMPARE(edit.Password, u" neu "_s); // passwords as typed
        QCOMPARE(edit.EnablePassword, QString());
        QCOMPARE(edit.Notes, u"Notiz"_s);
        QCOMPARE(user.Messages, QStringList{u"dialog: Standort bearbeiten"_s});
    }

    // Both password fields follow the same rule but are named separately in the message, so only
    // the end of the text is shared. The tab row shows that the rule covers control characters
    // other than line breaks.
    void siteDialogRefusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("enable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        const QString control = u" enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche Passwörter werden "
                                u"nicht unterstützt."_s;
        QTest::newRow("line break in password") << u"pw\nwrite memory"_s << QString() << QString()
                                                << u"Das Passwort"_s + control;
        QTest::newRow("tab in enable password") << u"pw"_s << u"en\t1"_s << QString() << u"Das Enable-Passwort"_s + control;
        // The message names the file the platform's way.
        QTest::newRow("missing key file")
            << u"pw"_s << QString() << u"/nirgends/standort.ppk"_s
            << u"Die SSH-Schlüsseldatei \"%1\" gibt es nicht."_s.arg(QDir::toNativeSeparators(u"/nirgends/standort.ppk"_s));
        // Refused for being relative, before it matters whether the file exists. Unlike the
        // missing file, the path is quoted just as it was typed.
        QTest::newRow("relative key file")
            << u"pw"_s << QString() << u"schluessel/standort.ppk"_s
            << u"Die SSH-Schlüsseldatei „schluessel/standort.ppk“ ist als relativer Pfad angegeben; er hinge vom Ordner "
               u"ab, in dem das Programm gerade läuft. Bitte den vollständigen Pfad eintragen."_s;
    }
    void siteDialogRefusals()
    {
        QFETCH(QString, password);
        QFETCH(QString, enable);
        QFETCH(QString, key);
        QFETCH(QString, message);
        TScriptedUser user;
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TSiteDialog &>(dialog);
            // All three fields are set in every row, so nothing is left over from the initial
            // values and only the row's own entry can cause the refusal.
            d.FPassword->setText(password);
            d.FEnablePassword->setText(enable);
            d.FKeyFile->setText(key);
            d.OkButton()->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
            d.CancelButton()->click();
        };
        TSiteEdit edit{u"Campus"_s, QString(), u"netz"_s, u"alt"_s, QString(), QString()};
        QVERIFY(!ShowSiteDialog(user, u"Standort bearbeiten"_s, edit));
        QCOMPARE(user.Messages, (QStringList{u"dialog: Standort bearbeiten"_s, u"info: "_s + message}));
        // The initial password "alt" differs from all the rows' entries, so it shows that a
        // refused and then cancelled dialog hands nothing back.
        QCOMPARE(edit.Password, u"alt"_s);
    }

    void screenshots()
    {
        const QString folder = KelmarTest::ScreenshotFolder();
        // Applies to the whole application and is not undone here; cleanupTestCase() does that.
        ApplySkin(skDark);
        QCOMPARE(CurrentSkin(), skDark);
        TScriptedUser user;
        TNameDialog name(user, u"Neuer Standort"_s, u"Lager Süd"_s, u"Tor 2, Ansprechpartner: Frau Ko"_s);
        TStackDialog stack(user, u"Stack bearbeiten"_s, SampleStack());
        // A second stack dialog with the site's login in force, so that the pictures also show the
        // own login's fields disabled.
        TStackEdit shared = SampleStack();
        shared.SiteLogin = true;
        shared.SiteLoginText = u"Benutzer „netz“, Schlüssel ~/.ssh/standort.ppk"_s;
        TStackDialog siteLogin(user, u"Stack bearbeiten"_s, shared);
        // The key path is only displayed. OK is never pressed here, so the file need not exist.
        TSiteDialog site(user, u"Standort bearbeiten"_s,
                         TSiteEdit{u"Lager Süd"_s, u"Tor 2"_s, u"netz"_s, u"pw"_s, QString(), u"~/.ssh/standort.ppk"_s});
        // Holds plain pointers to the dialogs above, which live until the function ends and so
        // outlast the list.
        const QList<std::pair<QDialog *, QString>> shots{{&name, u"namedialog"_s},
                                                         {&stack, u"stackdialog"_s},
                                                         {&siteLogin, u"stackdialog-standortlogin"_s},
                                                         {&site, u"sitedialog"_s}};
        for (const auto &[dialog, file] : shots) {
            dialog->show();
            const QPixmap shot = dialog->grab();
            QVERIFY(!shot.isNull());
            // The suffix is fixed because this test draws the dark skin only; the first picture
            // becomes "namedialog-Dunkel.png" in the screenshot folder.
            const QString path = folder + u'/' + file + u"-Dunkel.png"_s;
            QVERIFY2(shot.save(path), qPrintable(path));
        }
    }
};

// The moc file is included below because a class with Q_OBJECT that is declared in a .cpp file
// needs its generated code in the same translation unit.
TALMERO_TEST(TestSiteDialogs)
#include "tst_sitedialogs.moc"
