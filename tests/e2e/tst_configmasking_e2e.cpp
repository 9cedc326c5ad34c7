// The switch's secrets through an apply and a return to its backup, against the simulated
// stack over real plink: the site file keeps the configuration and the backup masked, the
// backup file in the user's folder (mode 0600) keeps them whole, and returning to the masked
// backup plans what the unmasked one plans and brings the switch back.
#include "core/configsecrets.h"
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/restoreplan.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "plan/applyrecord.h"
#include "simssh.h"
#include "sites/sitemodel.h"
#include "sites/stackreading.h"
#include "testregistry.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QStringList SecretValues{
    u"$1$Qm2..Nd0$3YB1YBhSCOFw0gK3GuUh5/"_s, u"$1$Sp1..4Lj$Sx5lrjMqSXdfUj4dnYbU4."_s,
    u"$1$Mo9..pQ2$Zz8yXw7vU6tS5rQ4pO3nM."_s, u"$UGFzc3dvcmRSYWRpdXMx"_s,
    u"$UmFkaXVzR2xvYmFsS2V5"_s,              u"$VGFjYWNzSG9zdEtleQ=="_s,
    u"TacacsKlartext99"_s,                   u"$U2VjcmV0Q29tbXVuaXR5"_s,
    u"$V3JpdGVDb21tdW5pdHk="_s,              u"$VHJhcENvbW11bml0eQ=="_s,
};

QString ReadSwitch(const TSshParams &P)
{
    TPlinkSession session(P, {});
    session.Open();
    return session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
}

TStackReading ConfigReading(const QString &Text)
{
    TStackReading r;
    r.Time = NowDateTime();
    r.HasConfig = true;
    r.ConfigText = Text;
    return r;
}

QByteArray ReadAll(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plans the wishes on the switch's text and applies them as the window does.
TApplyResult Apply(const TSshParams &P, const QString &Config, const QList<TDesiredPort> &Desired,
                   const QList<TVlanSpec> &Specs, const QString &BaseConfig, const QString &BackupDir,
                   TConfigBackup *Backup)
{
    QStringList commands, errors;
    PlanChanges(*ParseRunningConfig(Config), Desired, Specs, commands, errors);
    if (!errors.isEmpty() || commands.isEmpty())
        throw EConfigError(u"nothing to apply: "_s + errors.join(u'\n'));
    return ApplyRecorded({}, P, Desired, Specs, CommandText(commands), false,
                         [Backup](const TConfigBackup &B) { *Backup = B; }, {}, BackupDir, nullptr, BaseConfig);
}

} // namespace

class TestConfigMaskingE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void maskedInSiteWholeInBackupFile()
    {
        TSimOptions options;
        options.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/secrets-apply-config.txt");
        options.User = u"super"_s;
        options.Password = RandomPassword(u"Mask-Pw"_s);
        TSimSwitch sim(options);
        QString error;
        QVERIFY2(sim.Start(&error), qPrintable(error));
        const TSshParams p = ParamsFor(sim);
        TTempFolder folder;
        const QString backups = folder.FilePath(u"Sicherungen"_s);

        const QString before = ReadSwitch(p);
        for (const QString &value : SecretValues)
            QVERIFY2(before.contains(value), qPrintable(value)); // the switch shows them
        TSite site;
        site.Name = u"Labor"_s;
        site.FileName = folder.FilePath(u"Labor.kmsite"_s);
        TSiteStack *stack = site.AddStack(u"Core"_s);
        StoreReading(*stack, ConfigReading(before));

        // A port moved and renamed, a VLAN added: applied from the stored (masked) reading.
        TDesiredPort port;
        port.Port = ParsePort(u"1/1/20");
        port.Untagged = 10;
        port.Name = u"Drucker"_s;
        port.SetName = true;
        TConfigBackup backup;
        const TApplyResult applied =
            Apply(p, before, {port}, {TVlanSpec{77, u"Neu"_s}}, stack->ConfigText, backups, &backup);
        QVERIFY(!applied.BackupFile.isEmpty());
        stack->AddBackup(backup);
        StoreReading(*stack, ConfigReading(applied.ConfigText));
        site.SaveToFile(site.FileName);

        // The site file: masked, every secret gone; the backup file: whole, the user's alone.
        const QByteArray siteBytes = ReadAll(site.FileName);
        for (const QString &value : SecretValues)
            QVERIFY2(!siteBytes.contains(value.toUtf8()), qPrintable(value));
        QVERIFY(siteBytes.contains(QByteArray(ConfigSecretMark.data(), ConfigSecretMark.size())));
        const QString backupText = QString::fromUtf8(ReadAll(applied.BackupFile));
        for (const QString &value : SecretValues)
            QVERIFY2(backupText.contains(value), qPrintable(value));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(applied.BackupFile).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));

        // Returning to the masked backup of the site plans what the unmasked file plans.
        const auto reopened = TSite::LoadFromFile(site.FileName);
        const TSiteStack &stored = *reopened->Stacks.front();
        QCOMPARE(stored.Backups.size(), 1);
        QVERIFY(stored.Backups.front().Text.contains(ConfigSecretMark));
        const auto current = ParseRunningConfig(applied.ConfigText);
        const TRestorePlan fromSite = PlanRestore(*ParseRunningConfig(stored.Backups.front().Text), *current);
        const TRestorePlan fromFile = PlanRestore(*ParseRunningConfig(backupText), *current);
        QCOMPARE(fromSite.Desired, fromFile.Desired);
        QCOMPARE(fromSite.Specs, fromFile.Specs);
        QCOMPARE(fromSite.NotRestored, fromFile.NotRestored);

        // Applied from the stored, masked reading, the return gives the switch its VLANs and
        // port names of before, and its secrets stay as they were on it.
        TConfigBackup second;
        const TApplyResult restored = Apply(p, applied.ConfigText, fromSite.Desired, fromSite.Specs,
                                            stored.ConfigText, backups, &second);
        QVERIFY(*ParseRunningConfig(restored.ConfigText) == *ParseRunningConfig(before));
        const QString after = ReadSwitch(p);
        for (const QString &value : SecretValues)
            QVERIFY2(after.contains(value), qPrintable(value));
        QVERIFY(!after.contains(ConfigSecretMark));
        QVERIFY(!sim.DumpLog().join(u'\n').contains(ConfigSecretMark)); // the mark was never sent
    }
};

TALMERO_TEST(TestConfigMaskingE2E)
#include "tst_configmasking_e2e.moc"
