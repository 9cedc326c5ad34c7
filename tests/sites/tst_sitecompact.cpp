// The compact form of a site file's texts and the one size limit of loader and writer: shared
// and packed backups read back as they were, a site grown by reads past the file limit stays
// openable, and a save that would pass the limit is refused before anything is written.
#include "core/errors.h"
#include "sites/sitefile.h"
#include "sites/sitemerge.h"
#include "sitetestkit.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;
using namespace SiteTestKit;

namespace {

QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// A running configuration of Units units as a read of number Read would give it: the read
// number sits in every interface, so that two reads differ throughout.
QString Config(int Units, int Read)
{
    QString text = u"ver 08.0.95\nhostname stack\n"_s;
    for (int u = 1; u <= Units; ++u)
        for (int p = 1; p <= 48; ++p)
            text += u"interface ethernet %1/1/%2\n port-name Raum %3-%2\n dual-mode 10\n spanning-tree 802-1w "
                    u"admin-pt2pt-mac\n inline power\n!\n"_s.arg(u).arg(p).arg(Read);
    return text + u"end\n"_s;
}

// Printable characters no packer can shrink much.
QString Noise(qsizetype Size, quint32 Seed)
{
    QRandomGenerator random(Seed);
    QString text(Size, Qt::Uninitialized);
    for (QChar &c : text)
        c = QChar(u'!' + char16_t(random.bounded(90)));
    return text;
}

qint64 TextBytes(const TSite &Site)
{
    qint64 total = 0;
    for (const auto &s : Site.Stacks) {
        total += s->ConfigText.size() + s->StatusText.size() + s->MacText.size() + s->ArpText.size()
                 + s->LldpText.size();
        for (const TConfigBackup &b : s->Backups)
            total += b.Text.size();
    }
    return total;
}

QString SaveError(TSite &Site)
{
    try {
        SaveSiteChecked(Site, nullptr);
    } catch (const EKelmarError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestSiteCompact : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each backup in its form: the configuration's text named, a newer backup's text named
    // (whether it shares the buffer or only the content), a text of its own packed, a short
    // one as it is. All read back equal, and named texts share one buffer again.
    void backupFormsReadBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"c.kmsite"_s);
        TSite site;
        TSiteStack *s = site.AddStack(u"S"_s);
        s->ConfigText = Config(8, 1);
        const QString older = Config(8, 2);
        QString olderCopy = older;
        olderCopy.detach(); // equal content in a buffer of its own
        s->Backups = {TConfigBackup{5, s->ConfigText, u"anna"_s, {}, {}}, TConfigBackup{4, older, {}, {}, {}},
                      TConfigBackup{3, olderCopy, {}, {}, {}}, TConfigBackup{2, u"kurz\n"_s, {}, {}, {}}};
        site.SaveToFile(file);
        const QByteArray json = ReadAll(file);
        QVERIFY(json.contains("\"version\":3,"));
        QVERIFY(json.contains("\"backups\":[{\"time\":"));
        QVERIFY(json.contains("\"text\":{\"same\":\"config\"},\"user\":\"anna\""));
        QVERIFY(json.contains("\"text\":{\"same\":1}"));
        QCOMPARE(json.count("\"text\":{\"z\":\""), 1);
        QVERIFY(json.contains("\"text\":\"kurz\\n\""));
        // The configuration as it is, the packed backup far smaller than its text.
        QVERIFY2(json.size() < s->ConfigText.size() * 11 / 10 + older.size() / 4, QByteArray::number(json.size()));

        const auto loaded = TSite::LoadFromFile(file);
        CompareSites(*loaded, site);
        if (QTest::currentTestFailed())
            return;
        const TSiteStack &l = *loaded->Stacks.front();
        QVERIFY(loaded->LoadNotes.isEmpty());
        QCOMPARE(l.Backups[0].Text.constData(), l.ConfigText.constData());
        QCOMPARE(l.Backups[2].Text.constData(), l.Backups[1].Text.constData());
        QVERIFY(!loaded->Modified());

        // Saved again unchanged: the same bytes but for the time of saving.
        loaded->SaveToFile(file);
        QCOMPARE(ReadAll(file).size(), json.size());
    }

    // A save copies the stacks that did not change from the bytes it wrote before: the file
    // is the same, byte for byte, as a whole new writing, also when the readings turn packed.
    void unchangedStacksCopiedAsWritten_data()
    {
        QTest::addColumn<qint64>("limitBefore"); // the file limit at the first save, and then
        QTest::addColumn<qint64>("limitAfter");
        QTest::newRow("plain readings") << qint64(0) << qint64(0);
        QTest::newRow("packed readings") << qint64(256 * 1024) << qint64(256 * 1024);
        QTest::newRow("readings turn packed") << qint64(0) << qint64(256 * 1024);
    }
    void unchangedStacksCopiedAsWritten()
    {
        QFETCH(qint64, limitBefore);
        QFETCH(qint64, limitAfter);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"k.kmsite"_s);
        TSite site;
        for (int i = 1; i <= 3; ++i) {
            TSiteStack *s = site.AddStack(u"S%1"_s.arg(i));
            s->ConfigText = Config(4, i);
            s->AddBackup(TConfigBackup{1, Config(4, 10 + i), {}, {}, {}});
            s->AddBackup(TConfigBackup{2, s->ConfigText, {}, {}, {}});
        }
        {
            const TSiteFileLimitForTests limit(limitBefore > 0 ? limitBefore : SiteFileLimitBytes());
            site.SaveToFile(file);
        }
        const TSiteFileLimitForTests limit(limitAfter > 0 ? limitAfter : SiteFileLimitBytes());
        site.Stacks[0]->Notes = u"geändert"_s;
        site.Stacks[2]->AddBackup(TConfigBackup{3, Config(4, 30), {}, {}, {}});
        site.SaveToFile(file);
        QCOMPARE(ReadAll(file), SiteToJson(site, site.SavedTime));
        const auto loaded = TSite::LoadFromFile(file);
        CompareSites(*loaded, site);
    }

    // A colleague's version read against this side's site takes the packed texts both have
    // from it (the same buffers, nothing unpacked) and unpacks only its own.
    void colleagueVersionTakesKnownTexts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"m.kmsite"_s);
        TSite site;
        TSiteStack *s = site.AddStack(u"S"_s);
        s->ConfigText = Config(2, 1);
        s->AddBackup(TConfigBackup{1, Config(2, 2), {}, {}, {}});
        site.SaveToFile(file);
        auto colleague = TSite::LoadFromFile(file);
        colleague->Stacks.front()->AddBackup(TConfigBackup{2, Config(2, 3), {}, {}, {}});
        colleague->SaveToFile(file);

        const QByteArray json = ReadAll(file);
        const auto theirs = SiteFromJson(json, file, &site);
        const TSiteStack &t = *theirs->Stacks.front();
        QCOMPARE(t.Backups.size(), 2);
        QCOMPARE(t.Backups[1].Text.constData(), s->Backups[0].Text.constData());
        QCOMPARE(t.Backups[0].Text, Config(2, 3));
        const auto alone = SiteFromJson(json, file);
        QVERIFY(alone->Stacks.front()->Backups[1].Text.constData() != s->Backups[0].Text.constData());
        CompareSites(*theirs, *alone);
    }

    // Damaged compact texts cost that text, with a note; a packed text claiming more than
    // the unpacked limit refuses the file; a file of the newest version is read, a newer one
    // refused as written by a newer release.
    void damagedCompactTexts_data()
    {
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QString>("expect"); // "note=..." or "error=..."
        QTest::newRow("not Base64") << QByteArray("{\"time\":\"\",\"text\":{\"z\":\"@@@@\"}}")
                                    << u"note=Stack \"S\": ein gepackter Text ist beschädigt und bleibt leer."_s;
        QTest::newRow("not packed") << QByteArray("{\"time\":\"\",\"text\":{\"z\":\"AAAACkFCQ0RFRkdISUo=\"}}")
                                    << u"note=Stack \"S\": ein gepackter Text ist beschädigt und bleibt leer."_s;
        QTest::newRow("named backup missing") << QByteArray("{\"time\":\"\",\"text\":{\"same\":7}}")
                                              << u"note=Stack \"S\": ein Backup verweist auf keinen Text und bleibt leer."_s;
        QTest::newRow("naming itself") << QByteArray("{\"time\":\"\",\"text\":{\"same\":0}}")
                                       << u"note=Stack \"S\": ein Backup verweist auf keinen Text und bleibt leer."_s;
        // 0x7FFFFFFF bytes claimed by the first four bytes.
        QTest::newRow("bomb") << QByteArray("{\"time\":\"\",\"text\":{\"z\":\"f////3icAwAAAAAB\"}}")
                              << u"error=Die Texte der Standort-Datei wären entpackt größer als 1024 MB. Sie wird nicht "
                                 u"geöffnet (beschädigt oder nicht von TALMERO geschrieben?)."_s;
    }
    void damagedCompactTexts()
    {
        QFETCH(QByteArray, backup);
        QFETCH(QString, expect);
        if (QByteArray(QTest::currentDataTag()) == "not packed")
            QTest::ignoreMessage(QtWarningMsg, "qUncompress: Input data is corrupted");
        const QByteArray json = "{\"format\":\"kelmar-site\",\"version\":3,\"stacks\":[{\"name\":\"S\",\"backups\":[" + backup + "]}]}";
        try {
            const auto site = SiteFromJson(json, u"d.kmsite"_s);
            QCOMPARE(u"note="_s + site->LoadNotes.join(u'|'), expect);
            QCOMPARE(site->Stacks.front()->Backups.size(), 1);
            QCOMPARE(site->Stacks.front()->Backups.front().Text, QString());
        } catch (const EKelmarError &e) {
            QCOMPARE(u"error="_s + e.Message(), expect);
        }
    }

    // A site grown by reads (each read a new configuration and device tables; the previous
    // configuration kept as a backup, as an apply keeps it) far past the file limit: every save
    // stays within it, and the site opens again as it was.
    void siteGrownByReadsStaysOpenable()
    {
        const TSiteFileLimitForTests limit(1024 * 1024);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"gross.kmsite"_s);
        TSite site;
        site.Name = u"Werk"_s;
        site.FileName = file;
        for (int s = 1; s <= 8; ++s)
            site.AddStack(u"Stack %1"_s.arg(s))->Host = u"10.0.0.%1"_s.arg(s);
        for (int read = 1; read <= 11; ++read) {
            for (const auto &s : site.Stacks) {
                if (!s->ConfigText.isEmpty())
                    s->AddBackup(TConfigBackup{s->ConfigTime, s->ConfigText, u"anna"_s, u"PC-7"_s, {}});
                s->ConfigText = Config(8, read);
                s->ConfigTime = read * 100.0;
                s->MacText = Config(4, read + 50).replace(u"interface"_s, u"mac"_s);
                s->DevicesTime = s->ConfigTime;
            }
            const QString error = SaveError(site);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(QFileInfo(file).size() <= SiteFileLimitBytes());
        }
        QVERIFY(TextBytes(site) > 3 * SiteFileLimitBytes()); // far past the limit as plain text
        const auto loaded = TSite::LoadFromFile(file);
        CompareSites(*loaded, site);
        QVERIFY(loaded->LoadNotes.isEmpty());
        QVERIFY(!loaded->Modified());
    }

    // A save whose file would pass the limit is refused with a message before anything is
    // written: the file keeps its bytes, no temporary file stays, the site stays modified and
    // keeps who saved it last; the loader accepts every file the writer wrote up to there.
    void saveOverTheLimitRefused_data()
    {
        QTest::addColumn<bool>("checked"); // through the merging save, or the plain one
        QTest::newRow("merging save") << true;
        QTest::newRow("plain save") << false;
    }
    void saveOverTheLimitRefused()
    {
        QFETCH(bool, checked);
        const TSiteFileLimitForTests limit(1024 * 1024);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"voll.kmsite"_s);
        TSite site;
        site.Name = u"Werk"_s;
        site.FileName = file;
        TSiteStack *s = site.AddStack(u"S"_s);
        s->ConfigText = Noise(200 * 1024, 1);
        site.SaveToFile(file);
        const QByteArray before = ReadAll(file);
        const QString savedUser = site.SavedUser;
        const TDateTime savedTime = site.SavedTime;

        s->StatusText = Noise(1100 * 1024, 2); // past the limit even when packed
        QString error;
        try {
            if (checked)
                SaveSiteChecked(site, nullptr);
            else
                site.SaveToFile(file);
        } catch (const ESiteError &e) {
            error = e.Message();
        }
        QVERIFY2(error.startsWith(u"Der Standort \"Werk\" wird nicht gespeichert: Die Standort-Datei würde "_s), qPrintable(error));
        QVERIFY2(error.endsWith(u" MB groß, höchstens 1 MB sind möglich. Die Datei bleibt, wie sie ist; bitte nicht mehr "
                                u"benötigte Stacks oder Backups entfernen."_s),
                 qPrintable(error));
        QCOMPARE(ReadAll(file), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"voll.kmsite"_s});
        QVERIFY(site.Modified());
        QCOMPARE(site.SavedUser, savedUser);
        QCOMPARE(site.SavedTime, savedTime);
        QCOMPARE(TSite::LoadFromFile(file)->Stacks.front()->ConfigText, s->ConfigText);

        // Back within the limit, the save goes through.
        s->StatusText = Noise(100 * 1024, 3);
        site.SaveToFile(file);
        QCOMPARE(TSite::LoadFromFile(file)->Stacks.front()->StatusText, s->StatusText);
    }
};

TALMERO_TEST(TestSiteCompact)
#include "tst_sitecompact.moc"
