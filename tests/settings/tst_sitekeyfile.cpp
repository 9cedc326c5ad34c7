// The SSH key file of a site's login kept per user: taken once from what an older site file
// names, kept in the user's settings from then on, never again from the file.
#include "settings/appsettings.h"
#include "settings/inifile.h"
#include "testregistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
const QString SiteId = u"5a1e0000-0000-4000-8000-00000000000a"_s;
const QString OtherSite = u"5a1e0000-0000-4000-8000-00000000000b"_s;

struct TFixture {
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(u"settings.ini"_s);
    TSettingsFile Open() const
    {
        TSettingsFile s(FileName, u"plink"_s, Dir.filePath(u"sites"_s));
        s.Load(skDark, 1, 1);
        return s;
    }
};
} // namespace

class TestSiteKeyFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows: what the site file names at the first and at a later reading, what the user set
    // in between (null: nothing); the key file in force at the later reading.
    void takenOnce_data()
    {
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("userSets");
        QTest::addColumn<QString>("laterFile");
        QTest::addColumn<QString>("inForce");
        QTest::newRow("taken from an older file, kept after it is dropped there")
            << u"/home/a/.ssh/standort.ppk"_s << QString() << QString() << u"/home/a/.ssh/standort.ppk"_s;
        QTest::newRow("a colleague's path written later is never taken")
            << QString() << QString() << u"/home/kollege/.ssh/privat.ppk"_s << QString();
        QTest::newRow("another path in the file later changes nothing")
            << u"/home/a/.ssh/standort.ppk"_s << QString() << u"/home/kollege/.ssh/privat.ppk"_s
            << u"/home/a/.ssh/standort.ppk"_s;
        QTest::newRow("the user's own choice wins") << u"/home/a/.ssh/alt.ppk"_s << u"~/.ssh/neu.ppk"_s
                                                     << u"/home/a/.ssh/alt.ppk"_s << u"~/.ssh/neu.ppk"_s;
        QTest::newRow("the user's own none wins")
            << u"/home/a/.ssh/alt.ppk"_s << u""_s << u"/home/a/.ssh/alt.ppk"_s << QString();
    }
    void takenOnce()
    {
        QFETCH(QString, firstFile);
        QFETCH(QString, userSets);
        QFETCH(QString, laterFile);
        QFETCH(QString, inForce);
        TFixture f;
        {
            TSettingsFile settings = f.Open();
            QCOMPARE(settings.SiteKeyFileFor(SiteId, firstFile), firstFile);
            // Written at once: a program that never saves its settings keeps it too.
            QCOMPARE(TIniFile(f.FileName).ReadString(u"keyfiles"_s, SiteId, u"<none>"_s), firstFile);
            if (!userSets.isNull())
                settings.SetSiteKeyFile(SiteId, userSets);
            QVERIFY(settings.Save({}));
        }
        TSettingsFile later = f.Open();
        QCOMPARE(later.SiteKeyFileFor(SiteId, laterFile), inForce);
        // Another site of the same user is a matter of its own.
        QCOMPARE(later.SiteKeyFileFor(OtherSite, u"/k/b.ppk"_s), u"/k/b.ppk"_s);
        QCOMPARE(TIniFile(f.FileName).ReadString(u"keyfiles"_s, SiteId), inForce);
    }
};

TALMERO_TEST(TestSiteKeyFile)
#include "tst_sitekeyfile.moc"
