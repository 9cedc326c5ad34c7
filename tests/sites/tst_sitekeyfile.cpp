// The site login's key file in a shared site file: an older file's path is read (for the
// reading user's settings to take once), never written again, and never used for a login.
#include "sites/sitefile.h"
#include "sites/stacklogin.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

class TestSiteKeyFileField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void droppedAtNextSave()
    {
        TSite site;
        site.Name = u"Campus"_s;
        site.User = u"netz"_s;
        site.AddStack(u"Nord"_s)->SiteLogin = true;
        // The form older versions wrote.
        QByteArray json = SiteToJson(site, 0);
        const QByteArray login = R"("login":{"user":"netz"})";
        QVERIFY(json.contains(login));
        json.replace(login, R"("login":{"user":"netz","keyfile":"/home/kollege/.ssh/privat.ppk"})");
        QTemporaryDir dir;
        const QString file = dir.filePath(u"Campus.kmsite"_s);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(json) == json.size());
        }
        const auto loaded = TSite::LoadFromFile(file);
        QCOMPARE(loaded->KeyFile, u"/home/kollege/.ssh/privat.ppk"_s);

        // The login takes the key file only from the user's own lookup.
        const TSiteStack &stack = *loaded->Stacks.front();
        const TStackLogin none = ResolveStackLogin(*loaded, stack, [](const QString &) { return TLoginSecrets{}; }, false);
        QCOMPARE(none.KeyFile, QString());
        const TStackLogin own = ResolveStackLogin(
            *loaded, stack, [](const QString &) { return TLoginSecrets{u"pw"_s, {}, u"~/.ssh/meiner.ppk"_s}; }, false);
        QCOMPARE(own.KeyFile, u"~/.ssh/meiner.ppk"_s);

        loaded->SaveToFile(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QVERIFY(!saved.contains("keyfile"));
        QVERIFY(!saved.contains("privat.ppk"));
        QVERIFY(saved.contains(login));
    }
};

TALMERO_TEST(TestSiteKeyFileField)
#include "tst_sitekeyfile.moc"
