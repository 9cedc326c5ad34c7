// The judgement of the switch's answer to "write memory": only the firmware's success form
// counts as saved.
#include "core/saveanswer.h"
#include "testregistry.h"

#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TSaveVerdict)

class TestSaveAnswer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdict_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<TSaveVerdict>("verdict");
        QTest::addColumn<QString>("answer");
        QTest::newRow("done") << u"Write startup-config done.\r\n"_s << TSaveVerdict::Saved
                              << u"Write startup-config done."_s;
        QTest::newRow("done after the flash dots")
            << u"Flash Memory Write (8192 bytes per dot) ..\nWrite startup-config done.\n"_s << TSaveVerdict::Saved
            << u"Flash Memory Write (8192 bytes per dot) .. / Write startup-config done."_s;
        QTest::newRow("stack copy, then done")
            << u"Automatic copy to member units: 2\n\nWrite startup-config done.\n"_s << TSaveVerdict::Saved
            << u"Automatic copy to member units: 2 / Write startup-config done."_s;
        QTest::newRow("insufficient flash") << u"%Insufficient flash space"_s << TSaveVerdict::Unconfirmed
                                            << u"%Insufficient flash space"_s;
        QTest::newRow("flash busy") << u"Flash write in progress, please retry later"_s << TSaveVerdict::Unconfirmed
                                    << u"Flash write in progress, please retry later"_s;
        QTest::newRow("cancelled") << u"Write startup-config cancelled."_s << TSaveVerdict::Unconfirmed
                                   << u"Write startup-config cancelled."_s;
        QTest::newRow("nothing") << QString() << TSaveVerdict::Unconfirmed << QString();
        QTest::newRow("done named inside another sentence")
            << u"Write startup-config done. is not printed"_s << TSaveVerdict::Unconfirmed
            << u"Write startup-config done. is not printed"_s;
        QTest::newRow("refused") << u"Error - Write to flash failed, startup-config not saved."_s
                                 << TSaveVerdict::Refused << u"Error - Write to flash failed, startup-config not saved."_s;
        QTest::newRow("done and an error") << u"Write startup-config done.\nError - unit 2 not reachable"_s
                                           << TSaveVerdict::Refused
                                           << u"Write startup-config done. / Error - unit 2 not reachable"_s;
    }
    void verdict()
    {
        QFETCH(QString, output);
        QFETCH(TSaveVerdict, verdict);
        QFETCH(QString, answer);
        QString got;
        QCOMPARE(JudgeWriteMemoryAnswer(output, &got), verdict);
        QCOMPARE(got, answer);
    }
};

TALMERO_TEST(TestSaveAnswer)
#include "tst_saveanswer.moc"
