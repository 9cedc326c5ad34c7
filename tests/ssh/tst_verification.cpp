// The failure reported after the apply's verification: remaining commands are counted,
// planning errors against the configuration read afterwards are named.
#include "ssh/applytoswitch.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestVerification : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failureMessage_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing left") << QStringList() << QStringList() << QString();
        QTest::newRow("commands left")
            << QStringList{u"vlan 20 name Voice"_s, u"exit"_s} << QStringList()
            << u"Nach dem Anwenden weichen noch 2 Befehle ab - NICHT gespeichert. Bitte prüfen."_s;
        QTest::newRow("one command left")
            << QStringList{u"vlan 20 name Voice"_s} << QStringList()
            << u"Nach dem Anwenden weicht noch 1 Befehl ab - NICHT gespeichert. Bitte prüfen."_s;
        QTest::newRow("only errors")
            << QStringList()
            << QStringList{u"VLAN(s) existieren nicht: 30 - bitte in der VLAN-Verwaltung anlegen"_s,
                           u"1/1/4: verwendet ein VLAN, das gelöscht werden soll"_s}
            << u"Nach dem Anwenden schlägt die Prüfung fehl - NICHT gespeichert. Bitte prüfen: VLAN(s) existieren "
               u"nicht: 30 - bitte in der VLAN-Verwaltung anlegen\r\n1/1/4: verwendet ein VLAN, das gelöscht werden "
               u"soll\r\n"_s;
    }
    void failureMessage()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, errors);
        QFETCH(QString, message);
        QCOMPARE(VerificationFailure(left, errors), message);
    }
};

TALMERO_TEST(TestVerification)
#include "tst_verification.moc"
