// A site's change record and who took its backups: the stored line and its reading back, the
// outcome of an apply from its trace, appends from two programs at once, a line left unfinished
// by a crashed writer, the filter, the CSV lines, and the new backup fields of the site file.
#include "core/csvtext.h"
#include "sites/changerecord.h"
#include "sites/sitefile.h"
#include "sites/workstation.h"
#include "testregistry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TApplyStage)
Q_DECLARE_METATYPE(TChangeResult)

namespace {

TChangeRecord Sample()
{
    TChangeRecord r;
    r.Id = u"0f0e0d0c-0b0a-4909-8807-060504030201"_s;
    r.Time = EncodeDateTime(2026, 3, 14, 9, 26, 53, 120);
    r.User = u"jürgen"_s;
    r.Machine = u"PC-Büro-7"_s;
    r.StackId = u"aaaaaaaa-0000-4000-8000-000000000001"_s;
    r.StackName = u"Kern \"Nord\""_s;
    r.Host = u"10.0.0.1"_s;
    r.Via = u"Fenster"_s;
    r.Commands = {u"vlan 40 name \"Drucker Netz\" by port"_s, u"exit"_s, u"vlan 10"_s};
    r.FailedLine = u"vlan 10"_s;
    r.Answer = u"Error - VLAN 10 is busy\nInvalid input -> x"_s;
    r.Result = TChangeResult::Failed;
    r.Message = u"Der Switch hat einen Fehler gemeldet\r\n- Abbruch"_s;
    r.Backup = u"10.0.0.1_20260314-092653.cfg"_s;
    return r;
}

QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void AppendBytes(const QString &FileName, const QByteArray &Data)
{
    QFile f(FileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(f.write(Data), Data.size());
}

} // namespace

class TestChangeRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineRoundTrip()
    {
        const TChangeRecord r = Sample();
        const QByteArray line = ChangeRecordToJson(r);
        QVERIFY(!line.contains('\n') && !line.contains('\r'));
        for (const char c : line)
            QVERIFY2(c >= 0x20 && c < 0x7F, line.constData());
        TChangeRecord back;
        QVERIFY(ChangeRecordFromJson(line, back));
        QVERIFY(back == r);
        // Lines that are no record: cut off, no result or time, an unknown result, not JSON.
        for (const QByteArray &bad : {line.left(line.size() - 1), QByteArray(R"({"time":"2026-03-14T09:26:53Z"})"),
                                      QByteArray(R"({"result":"saved"})"),
                                      QByteArray(R"({"time":"2026-03-14T09:26:53Z","result":"gone"})"),
                                      QByteArray("xxxxxxxxxxxx")})
            QVERIFY2(!ChangeRecordFromJson(bad, back), bad.constData());
    }

    void outcomeOfAnApply_data()
    {
        QTest::addColumn<TApplyStage>("stage");
        QTest::addColumn<QString>("error");
        QTest::addColumn<TChangeResult>("result");
        QTest::newRow("no connection") << TApplyStage::Opening << u"Verbindung fehlgeschlagen"_s << TChangeResult::Failed;
        QTest::newRow("stale plan") << TApplyStage::Refused << u"weicht ab"_s << TChangeResult::Refused;
        QTest::newRow("switch error on a line") << TApplyStage::Sending << u"Fehler"_s << TChangeResult::Failed;
        QTest::newRow("verification failed") << TApplyStage::Applied << u"weichen noch ab"_s << TChangeResult::Applied;
        QTest::newRow("write memory failed") << TApplyStage::Verified << u"write memory"_s << TChangeResult::Verified;
        QTest::newRow("not saved") << TApplyStage::Verified << QString() << TChangeResult::Verified;
        QTest::newRow("saved") << TApplyStage::Saved << QString() << TChangeResult::Saved;
    }

    void outcomeOfAnApply()
    {
        QFETCH(TApplyStage, stage);
        QFETCH(QString, error);
        QFETCH(TChangeResult, result);
        TApplyTrace trace;
        trace.Stage = stage;
        trace.Sent = {u"vlan 10"_s};
        trace.FailedLine = u"vlan 10"_s;
        trace.Answer = u"Error"_s;
        trace.BackupFile = u"/tmp/backups/sw_20260314-092653.cfg"_s;
        const TDateTime before = NowDateTime();
        const TChangeRecord r = ChangeRecordOfApply(trace, error);
        QCOMPARE(r.Result, result);
        QCOMPARE(r.Message, error);
        QCOMPARE(r.Commands, trace.Sent);
        QCOMPARE(r.Backup, u"sw_20260314-092653.cfg"_s);
        QCOMPARE(r.User, CurrentUserName());
        QCOMPARE(r.Machine, CurrentMachineName());
        QVERIFY(IsValidId(r.Id));
        QVERIFY(r.Time >= before && r.Time <= NowDateTime());
    }

    // Two programs appending at once: every record of both arrives whole and in each
    // program's order.
    void twoProgramsAppendAtOnce()
    {
        QTemporaryDir dir;
        const QString file = ChangeRecordFileName(dir.filePath(u"Labor.kmsite"_s), Sample().StackId);
        QCOMPARE(file, dir.filePath(u"Verlauf/"_s + Sample().StackId + u".kmhistory"_s));
        QList<QProcess *> children;
        for (const QString &tag : {u"a"_s, u"b"_s}) {
            auto *child = new QProcess(this);
            child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child->start(QStringLiteral(TALMERO_RECORD_CHILD), {file, tag, u"200"_s});
            children << child;
        }
        for (QProcess *child : children) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitStatus(), QProcess::NormalExit);
            QCOMPARE(child->exitCode(), 0);
            delete child;
        }
        int damaged = -1;
        const QList<TChangeRecord> records = LoadChangeRecords(file, &damaged);
        QCOMPARE(damaged, 0);
        QCOMPARE(records.size(), 400);
        QHash<QString, int> next;
        for (const TChangeRecord &r : records) {
            QCOMPARE(r.Commands.size(), 2);
            QCOMPARE(r.Commands[0].toInt(), next[r.StackName]++);
            QCOMPARE(r.Commands[1], QString(3000, QChar(u'x')));
        }
        QCOMPARE(next.value(u"a"_s), 200);
        QCOMPARE(next.value(u"b"_s), 200);
        QVERIFY(!QFile::exists(file + u".lock"_s));
    }

    // A writer that died mid-line: its torn line is skipped, the records around it stay.
    void unfinishedLineOfACrashedWriter()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Verlauf/x.kmhistory"_s);
        QCOMPARE(LoadChangeRecords(file).size(), 0); // no file yet: no records
        TChangeRecord first = Sample();
        AppendChangeRecord(file, first);
        AppendBytes(file, ChangeRecordToJson(Sample()).left(40));
        TChangeRecord second = Sample();
        second.Result = TChangeResult::Saved;
        AppendChangeRecord(file, second);
        int damaged = -1;
        const QList<TChangeRecord> records = LoadChangeRecords(file, &damaged);
        QCOMPARE(damaged, 1);
        QCOMPARE(records.size(), 2);
        QVERIFY(records[0] == first);
        QVERIFY(records[1] == second);
        QVERIFY(ReadAll(file).endsWith('\n'));
    }

    void filterNewestFirst_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all") << QString() << QString() << QStringList{u"3"_s, u"2"_s, u"1"_s};
        QTest::newRow("one stack") << u"S1"_s << QString() << QStringList{u"3"_s, u"1"_s};
        QTest::newRow("a command, case ignored") << QString() << u"VLAN 41"_s << QStringList{u"2"_s};
        QTest::newRow("the result's German word") << QString() << u"abgelehnt"_s << QStringList{u"3"_s};
        QTest::newRow("the switch's answer on one stack") << u"S1"_s << u"busy"_s << QStringList{u"1"_s};
        QTest::newRow("nothing") << u"S2"_s << u"busy"_s << QStringList{};
    }

    void filterNewestFirst()
    {
        QFETCH(QString, stack);
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        TChangeRecord a = Sample(), b = Sample(), c = Sample();
        a.Id = u"1"_s;
        a.StackId = u"S1"_s;
        b.Id = u"2"_s;
        b.StackId = u"S2"_s;
        b.Answer.clear();
        b.Commands = {u"vlan 41 by port"_s};
        b.Time += 1.0;
        c.Id = u"3"_s;
        c.StackId = u"S1"_s;
        c.Answer.clear();
        c.Commands.clear();
        c.Result = TChangeResult::Refused;
        c.Time += 2.0;
        QStringList got;
        for (const TChangeRecord &r : FilterChangeRecords({a, c, b}, stack, text))
            got << r.Id;
        QCOMPARE(got, ids);
    }

    void csvLines()
    {
        const QStringList lines = ChangeRecordCsvLines({Sample()});
        QCOMPARE(lines.size(), 2);
        const TCsvTable table = ParseCsv(lines.join(u"\r\n"_s));
        QCOMPARE(table.Header, (QStringList{u"zeit"_s, u"benutzer"_s, u"rechner"_s, u"stack"_s, u"host"_s, u"weg"_s,
                                            u"ergebnis"_s, u"befehle"_s, u"fehlerzeile"_s, u"antwort"_s, u"meldung"_s,
                                            u"sicherung"_s}));
        QCOMPARE(table.Rows.size(), 1);
        const TChangeRecord r = Sample();
        QCOMPARE(table.Rows[0], (QStringList{u"14.03.2026 09:26:53"_s, r.User, r.Machine, r.StackName, r.Host, r.Via,
                                             u"fehlgeschlagen"_s, r.Commands.join(u" | "_s), r.FailedLine,
                                             u"Error - VLAN 10 is busy Invalid input -> x"_s,
                                             u"Der Switch hat einen Fehler gemeldet - Abbruch"_s, r.Backup}));
    }

    // Who took a backup, where, and its file: stored as keys of their own, which older
    // versions do not read; a backup without them is written as before.
    void backupsKeepWhoAndWhere()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"s.kmsite"_s);
        TSite site;
        TSiteStack *stack = site.AddStack(u"S"_s);
        stack->AddBackup(EncodeDateTime(2026, 3, 1), u"ver 08.0.95\n"_s);
        const QByteArray old = SiteToJson(site, EncodeDateTime(2026, 3, 2));
        QVERIFY(!old.contains("\"machine\"") && !old.contains("\"file\""));
        stack->AddBackup(TConfigBackup{EncodeDateTime(2026, 3, 3), u"ver 09.0.10\n"_s, u"anna"_s, u"PC-7"_s,
                                       u"10.0.0.1_20260303-000000.cfg"_s});
        site.SaveToFile(file);
        QVERIFY(ReadAll(file).contains(R"("user":"anna","machine":"PC-7","file":"10.0.0.1_20260303-000000.cfg"})"));
        const auto loaded = TSite::LoadFromFile(file);
        QVERIFY(loaded->Stacks.front()->Backups == stack->Backups);
    }
};

TALMERO_TEST(TestChangeRecord)
#include "tst_changerecord.moc"
