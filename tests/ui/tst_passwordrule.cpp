// The one password rule in both places it is asked: where a password is entered (the
// window's password field for the login password, the stack dialog for the enable password)
// and before connecting (CheckSshParams). Each password of the table is refused with the same
// message in both places, or taken in both.
#include "ssh/plinksession.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/stackdialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

class TestPasswordRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedAlike_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: taken
        const QString quote = u"Passwörter mit Anführungszeichen (\") werden nicht unterstützt"_s;
        const QString login = u"Das Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. Solche "
                              u"Passwörter werden nicht unterstützt."_s;
        const QString enable = u"Das Enable-Passwort enthält einen Zeilenumbruch oder ein anderes Steuerzeichen. "
                               u"Solche Passwörter werden nicht unterstützt."_s;
        QTest::newRow("login plain") << false << u"Geheim-1!"_s << QString();
        QTest::newRow("login with blanks, umlauts and quote marks") << false << u"Grün 'Blau' ß „x“"_s << QString();
        QTest::newRow("login with double quote") << false << u"pa\"ss"_s << quote;
        QTest::newRow("login with line break") << false << u"pw\r\nno vlan 10"_s << login;
        QTest::newRow("login with tab") << false << u"pw\tx"_s << login;
        QTest::newRow("login with delete") << false << u"pw\x7f"_s << login;
        QTest::newRow("login with quote and line feed") << false << u"a\"b\nc"_s << quote;
        QTest::newRow("enable plain") << true << u"En-Pw 2"_s << QString();
        // Typed in-band after "enable", never on plink's command line: a quote is fine.
        QTest::newRow("enable with double quote") << true << u"en\"pw"_s << QString();
        QTest::newRow("enable with line feed") << true << u"en\nwrite memory"_s << enable;
        QTest::newRow("enable with escape") << true << u"en\x1b[A"_s << enable;
    }
    void refusedAlike()
    {
        QFETCH(bool, enable);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QCOMPARE(PasswordProblem(password, enable), message);

        // Before connecting: nothing is started with a refused password.
        TSshParams p;
        p.Host = u"127.0.0.1"_s;
        p.User = u"admin"_s;
        p.Password = enable ? u"login-pw"_s : password;
        p.EnablePassword = enable ? password : QString();
        QString raised;
        try {
            CheckSshParams(p);
        } catch (const ESshError &e) {
            raised = e.Message();
        }
        QCOMPARE(raised, message);

        // Where it is entered.
        if (!enable) {
            TWindowKit kit;
            kit.ShowFixture();
            TFormMain &w = *kit.Window;
            w.edPassword->setText(u"gut-1"_s);
            w.edPassword->setText(password);
            const QString kept = message.isEmpty() ? password : u"gut-1"_s;
            QCOMPARE(w.edPassword->text(), kept);
            QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Stack()->Id), kept);
            QCOMPARE(kit.User.Messages, message.isEmpty() ? QStringList() : QStringList{u"error: "_s + message});
        } else {
            TScriptedUser user;
            user.DialogScripts << [&](QDialog &dialog) {
                auto &d = static_cast<TStackDialog &>(dialog);
                d.FEnablePassword->setText(password);
                d.OkButton()->click();
                if (d.result() != QDialog::Accepted)
                    d.CancelButton()->click();
            };
            TStackEdit edit;
            edit.Name = u"A"_s;
            edit.Host = u"10.0.0.1"_s;
            QCOMPARE(ShowStackDialog(user, u"Stack bearbeiten"_s, edit), message.isEmpty());
            QStringList expected{u"dialog: Stack bearbeiten"_s};
            if (!message.isEmpty())
                expected << u"info: "_s + message;
            QCOMPARE(user.Messages, expected);
            QCOMPARE(edit.EnablePassword, message.isEmpty() ? password : QString());
        }
    }
};

TALMERO_TEST(TestPasswordRule)
#include "tst_passwordrule.moc"
