// Storing readings into a site's stack: which texts and times each kind of reading replaces
// and which it leaves, and that what is stored survives the site file.
#include "sites/stackreading.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// A stack that has read everything once, at time 100.
std::unique_ptr<TSite> ReadSite()
{
    auto site = std::make_unique<TSite>();
    site->Name = u"Labor"_s;
    TSiteStack *s = site->AddStack(u"Lab"_s);
    s->ConfigText = u"old config"_s;
    s->ConfigSource = u"old source"_s;
    s->ConfigTime = 100;
    s->StatusText = u"old brief"_s;
    s->StatusTime = 100;
    s->MacText = u"old mac"_s;
    s->ArpText = u"old arp"_s;
    s->LldpText = u"old lldp"_s;
    s->DevicesTime = 100;
    return site;
}

} // namespace

class TestStackReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: the parts of the reading, then the stack's config, status and device texts
    // ("new", "old" or "" for dropped) with their times.
    void storesItsParts_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("status");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QStringList>("texts"); // config, status, mac
        QTest::addColumn<QList<double>>("times"); // config, status, devices
        QTest::newRow("read") << true << true << true << false << QStringList{u"new"_s, u"new"_s, u"new"_s}
                              << QList<double>{200, 200, 200};
        QTest::newRow("status query") << false << true << true << false
                                      << QStringList{u"old"_s, u"new"_s, u"new"_s} << QList<double>{100, 200, 200};
        QTest::newRow("apply, status read") << true << true << false << false
                                            << QStringList{u"new"_s, u"new"_s, u"old"_s} << QList<double>{200, 200, 100};
        QTest::newRow("apply, status not read") << true << false << false << false
                                                << QStringList{u"new"_s, u"old"_s, u"old"_s}
                                                << QList<double>{200, 100, 100};
        QTest::newRow("configuration file") << true << false << false << true << QStringList{u"new"_s, QString(), QString()}
                                            << QList<double>{200, 0, 0};
    }
    void storesItsParts()
    {
        QFETCH(bool, config);
        QFETCH(bool, status);
        QFETCH(bool, devices);
        QFETCH(bool, fromFile);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, times);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto site = ReadSite();
        TStackReading r;
        r.Time = 200;
        r.HasConfig = config;
        r.ConfigText = u"new config"_s;
        r.ConfigSource = u"new source"_s;
        r.HasStatus = status;
        r.StatusText = u"new brief"_s;
        r.HasDevices = devices;
        r.MacText = u"new mac"_s;
        r.ArpText = u"new arp"_s;
        r.LldpText = u"new lldp"_s;
        r.FromFile = fromFile;
        StoreReading(*site->Stacks.front(), r);

        // What the site file keeps of it.
        site->SaveToFile(folder.filePath(u"Labor.kmsite"_s));
        const auto loaded = TSite::LoadFromFile(folder.filePath(u"Labor.kmsite"_s));
        const TSiteStack &s = *loaded->Stacks.front();
        const auto text = [](const QString &Age, const QString &What) {
            return Age.isEmpty() ? QString() : Age + u' ' + What;
        };
        QCOMPARE(s.ConfigText, text(texts[0], u"config"_s));
        QCOMPARE(s.ConfigSource, text(texts[0], u"source"_s));
        QCOMPARE(s.StatusText, text(texts[1], u"brief"_s));
        QCOMPARE(s.MacText, text(texts[2], u"mac"_s));
        QCOMPARE(s.ArpText, text(texts[2], u"arp"_s));
        QCOMPARE(s.LldpText, text(texts[2], u"lldp"_s));
        QCOMPARE((QList<double>{s.ConfigTime, s.StatusTime, s.DevicesTime}), times);
    }
};

TALMERO_TEST(TestStackReading)
#include "tst_stackreading.moc"
