// Remembered folders of the file dialogs: the kind of file read from a dialog filter, where a
// dialog starts for a kind, and the "folders" section written into an existing settings file
// without disturbing its other entries.
#include "settings/inifile.h"
#include "settings/recentfolders.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestRecentFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindOfFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kind");
        QTest::newRow("csv") << u"CSV (*.csv)"_s << u"csv"_s;
        QTest::newRow("first of several patterns") << u"Konfiguration (*.cfg *.txt *.conf);;Alle Dateien (*)"_s
                                                   << u"cfg"_s;
        QTest::newRow("site file") << u"Standort (*.kmsite);;Alle Dateien (*)"_s << u"kmsite"_s;
        QTest::newRow("upper case") << u"Sicherung (*.CFG)"_s << u"cfg"_s;
        QTest::newRow("program without extension") << u"plink (plink);;Programme (*)"_s << QString();
        QTest::newRow("every file") << u"Alle Dateien (*)"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void kindOfFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, kind);
        QCOMPARE(FileKindOfFilter(filter), kind);
    }

    // Each kind keeps its own folder; a proposed file name goes into it; a given folder wins;
    // the other sections of the file stay as they were.
    void rememberedPerKind()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath(u"settings.ini"_s);
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[options]\nskin=Hell\n");
        }
        QVERIFY(QDir(dir.path()).mkpath(u"csv-ordner"_s));
        QVERIFY(QDir(dir.path()).mkpath(u"cfg-ordner"_s));
        const QString csvFolder = dir.filePath(u"csv-ordner"_s);
        const QString cfgFolder = dir.filePath(u"cfg-ordner"_s);

        TRecentFolders recent(ini);
        QCOMPARE(recent.StartPath(u"csv"_s, u"ports.csv"_s), u"ports.csv"_s); // nothing remembered yet
        recent.Remember(u"csv"_s, csvFolder + u"/ports.csv"_s);
        recent.Remember(u"cfg"_s, cfgFolder + u"/stack.cfg"_s);

        const TRecentFolders again(ini);
        QCOMPARE(again.Folder(u"csv"_s), csvFolder);
        QCOMPARE(again.Folder(u"cfg"_s), cfgFolder);
        QCOMPARE(again.StartPath(u"csv"_s, u"vlans.csv"_s), csvFolder + u"/vlans.csv"_s);
        QCOMPARE(again.StartPath(u"cfg"_s, QString()), cfgFolder);
        QCOMPARE(again.StartPath(u"csv"_s, u"/srv/eigen"_s), u"/srv/eigen"_s);
        QCOMPARE(again.StartPath(u"kmsite"_s, u"a.kmsite"_s), u"a.kmsite"_s);
        QCOMPARE(TIniFile(ini).ReadString(u"options"_s, u"skin"_s), u"Hell"_s);

        // A folder that is gone no longer counts.
        QVERIFY(QDir(csvFolder).removeRecursively());
        QCOMPARE(again.Folder(u"csv"_s), QString());
        QCOMPARE(again.StartPath(u"csv"_s, u"ports.csv"_s), u"ports.csv"_s);
    }

    // No settings file yet: nothing is written, so the first start still sees no saved settings.
    void noSettingsFileNoWrite()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(u"settings.ini"_s);
        TRecentFolders recent(ini);
        recent.Remember(u"csv"_s, dir.filePath(u"ports.csv"_s));
        QVERIFY(!QFile::exists(ini));
        QCOMPARE(recent.Folder(u"csv"_s), QString());
    }
};

TALMERO_TEST(TestRecentFolders)
#include "tst_recentfolders.moc"
