// The login rule of a stack: its own or its site's login, with key, password or agent; the
// passwords come from the holder the rule names, never from the other login; what the
// window shows of it and the reasons a stack cannot be applied unattended.
#include "sites/stacklogin.h"
#include "testregistry.h"

#include <QMap>
#include <QTest>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Passwords per holder: "stack" and "site" stand for the ids of the case's stack and site.
struct TCase {
    TSite Site;
    // Points into Site, which holds the stack, so it is valid only as long as this case's Site.
    TSiteStack *Stack = nullptr;
    // Keyed by the id of the site or stack; each value holds password, enable password and key
    // file, in that order.
    QMap<QString, TLoginSecrets> Secrets;

    TCase()
    {
        Site.Name = u"Campus"_s;
        Stack = Site.AddStack(u"Nord"_s);
        Stack->User = u"super"_s;
    }
    // The rule gets its secrets through the callback. An id without an entry yields empty secrets,
    // because QMap::value returns a default-constructed value, so a test leaves the entry out to
    // say that nothing is stored.
    TStackLogin Resolve(bool UseAgent)
    {
        return ResolveStackLogin(Site, *Stack, [this](const QString &Id) { return Secrets.value(Id); }, UseAgent);
    }
};

} // namespace

class TestStackLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The first seven columns are the input, the rest the expected result. Values are matched to
    // columns by position, so a new column needs a value at the same place in every row.
    void resolve_data()
    {
        QTest::addColumn<bool>("siteLogin");
        QTest::addColumn<QString>("siteUser");
        QTest::addColumn<QString>("siteKey"); // the user's own key file of the site's login
        QTest::addColumn<QString>("stackKey");
        QTest::addColumn<QString>("sitePassword");
        QTest::addColumn<QString>("stackPassword");
        QTest::addColumn<bool>("agent");
        // expected: source, user, password, enable password, key, method, description
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("enable");
        QTest::addColumn<QString>("key");
        // Held as int, so resolve() casts login.Method() before comparing; QTEST needs the same
        // type on both sides.
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("description");

        const int key = int(TLoginMethod::Key), pw = int(TLoginMethod::Password);
        const int agent = int(TLoginMethod::Agent), none = int(TLoginMethod::None);
        // The site has a password and a key file here, yet neither appears in the result: the key
        // stays empty and the method is password.
        QTest::newRow("own password; the site's login is not touched")
            << false << u"netz"_s << u"/k/site.ppk"_s << QString() << u"site-pw"_s << u"own-pw"_s << false
            << u"stack"_s << u"super"_s << u"own-pw"_s << u"own-pw-en"_s << QString() << pw
            << u"eigener Login (Benutzer „super“, Passwort)"_s;
        // The key wins as method, but the own password and enable password are still delivered
        // with it. The blanks around the path are trimmed.
        QTest::newRow("own key before own password")
            << false << QString() << QString() << u" ~/.ssh/nord.ppk "_s << QString() << u"own-pw"_s << false
            << u"stack"_s << u"super"_s << u"own-pw"_s << u"own-pw-en"_s << u"~/.ssh/nord.ppk"_s << key
            << u"eigener Login (Benutzer „super“, Schlüssel ~/.ssh/nord.ppk)"_s;
        // The stack's key /k/own.ppk must not leak in: the expected key is empty, so the method
        // falls to the site's password. The site's user is trimmed as well.
        QTest::newRow("site password; the stack's own is ignored")
            << true << u" netz "_s << QString() << u"/k/own.ppk"_s << u"site-pw"_s << u"own-pw"_s << false
            << u"site"_s << u"netz"_s << u"site-pw"_s << u"site-pw-en"_s << QString() << pw
            << u"Login des Standorts (Benutzer „netz“, Passwort)"_s;
        // With the agent on as well, the key still decides the method. The own password is not
        // borrowed, so the expected password stays empty.
        QTest::newRow("site key")
            << true << u"netz"_s << u"/k/site.ppk"_s << QString() << QString() << u"own-pw"_s << true
            << u"site"_s << u"netz"_s << QString() << QString() << u"/k/site.ppk"_s << key
            << u"Login des Standorts (Benutzer „netz“, Schlüssel /k/site.ppk)"_s;
        QTest::newRow("nothing but the agent")
            << false << QString() << QString() << QString() << QString() << QString() << true
            << u"stack"_s << u"super"_s << QString() << QString() << QString() << agent
            << u"eigener Login (Benutzer „super“, SSH-Agent)"_s;
        // A site password is stored, but the stack uses its own login, so the method is none
        // rather than a fallback to the site.
        QTest::newRow("nothing, agent off")
            << false << QString() << QString() << QString() << u"site-pw"_s << QString() << false
            << u"stack"_s << u"super"_s << QString() << QString() << QString() << none
            << u"eigener Login (Benutzer „super“, kein Passwort)"_s;
        // The stack has user "super" and a password of its own; both stay unused, and the result
        // has no user at all.
        QTest::newRow("site without a login")
            << true << QString() << QString() << QString() << QString() << u"own-pw"_s << false
            << u"site"_s << QString() << QString() << QString() << QString() << none
            << u"Login des Standorts (kein Benutzer, kein Passwort)"_s;
    }
    // Builds the case from the row, resolves it once and compares each part of the result with its
    // column.
    void resolve()
    {
        QFETCH(bool, siteLogin);
        QFETCH(QString, siteUser);
        QFETCH(QString, siteKey);
        QFETCH(QString, stackKey);
        QFETCH(QString, sitePassword);
        QFETCH(QString, stackPassword);
        QFETCH(bool, agent);
        QFETCH(QString, holder);
        TCase c;
        c.Stack->SiteLogin = siteLogin;
        c.Site.User = siteUser;
        // What a site file names as the site login's key is never taken: only the user's own.
        c.Site.KeyFile = u"/geteilt/fremder-schluessel.ppk"_s;
        c.Stack->KeyFile = stackKey;
        // A site with only a key still needs an entry, since its key travels in the secrets. The
        // enable password is derived, "site-pw" giving "site-pw-en", but stays empty without a
        // password; otherwise the "site key" row would get "-en".
        if (!sitePassword.isEmpty() || !siteKey.isEmpty())
            c.Secrets.insert(c.Site.Id, {sitePassword, sitePassword.isEmpty() ? QString() : sitePassword + u"-en"_s,
                                         siteKey});
        // The key part stays empty because a stack's own key comes from its KeyFile field.
        if (!stackPassword.isEmpty())
            c.Secrets.insert(c.Stack->Id, {stackPassword, stackPassword + u"-en"_s, QString()});

        const TStackLogin login = c.Resolve(agent);
        QCOMPARE(login.Source, siteLogin ? TLoginSource::Site : TLoginSource::Own);
        // The source can also be asked from the stack alone and must agree with the resolved
        // login.
        QCOMPARE(LoginSourceOf(*c.Stack), login.Source);
        QCOMPARE(login.HolderId, holder == u"site" ? c.Site.Id : c.Stack->Id);
        QTEST(login.User, "user");
        QTEST(login.Password, "password");
        QTEST(login.EnablePassword, "enable");
        QTEST(login.KeyFile, "key");
        // The agent setting is passed through even where a key decides the method, as in the "site
        // key" row.
        QCOMPARE(login.UseAgent, agent);
        QTEST(int(login.Method()), "method");
        QTEST(login.Description(), "description");
        QCOMPARE(login.SourceText(), siteLogin ? u"Login des Standorts"_s : u"eigener Login"_s);
    }

    // Why a stack is not ready: the reason names the login that applies and where to fix it.
    void gaps_data()
    {
        // An empty gap means the stack is ready; any other text is compared word for word.
        QTest::addColumn<bool>("siteLogin");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("gap");
        // One of password, key or agent is enough beside a user, as this row and the next two
        // show.
        QTest::newRow("own, password") << false << u"super"_s << u"pw"_s << QString() << false << QString();
        QTest::newRow("own, key only") << false << u"super"_s << QString() << u"/k/a.ppk"_s << false << QString();
        QTest::newRow("own, agent only") << false << u"super"_s << QString() << QString() << true << QString();
        QTest::newRow("own, nothing")
            << false << u"super"_s << QString() << QString() << false
            << u"kein Passwort gespeichert – den Stack einmal auswählen und das Passwort eingeben"_s;
        // A user of blanks only counts as none, and the stored password does not make up for it.
        QTest::newRow("own, no user") << false << u" "_s << u"pw"_s << QString() << false << u"kein Benutzer eingetragen"_s;
        QTest::newRow("site, nothing")
            << true << u"netz"_s << QString() << QString() << false
            << u"kein Passwort für den Login des Standorts gespeichert – unter \"Standort bearbeiten ...\" eingeben"_s;
        QTest::newRow("site, no user")
            << true << QString() << u"pw"_s << QString() << false
            << u"kein Benutzer für den Login des Standorts eingetragen – unter \"Standort bearbeiten ...\" eintragen"_s;
        QTest::newRow("site, key") << true << u"netz"_s << QString() << u"/k/a.ppk"_s << false << QString();
        // Paths starting with the home folder, a drive letter or a network share count as full
        // paths in this and the next two rows.
        QTest::newRow("site, home key") << true << u"netz"_s << QString() << u"~/.ssh/a.ppk"_s << false << QString();
        QTest::newRow("own, Windows key") << false << u"super"_s << QString() << u"C:\\Keys\\a.ppk"_s << false
                                          << QString();
        QTest::newRow("own, network key") << false << u"super"_s << QString() << u"\\\\server\\keys\\a.ppk"_s
                                          << false << QString();
        const QString relative = u"Die SSH-Schlüsseldatei „%1“ ist als relativer Pfad angegeben; er hinge vom Ordner "
                                 u"ab, in dem das Programm gerade läuft. Bitte den vollständigen Pfad eintragen."_s;
        // A relative key path is a gap even though a password is stored; the "site, relative key"
        // row shows the same with the agent on too.
        QTest::newRow("own, relative key") << false << u"super"_s << u"pw"_s << u"keys/a.ppk"_s << false
                                           << relative.arg(u"keys/a.ppk"_s);
        QTest::newRow("own, key in the current folder")
            << false << u"super"_s << QString() << u"a.ppk"_s << false << relative.arg(u"a.ppk"_s);
        QTest::newRow("site, relative key") << true << u"netz"_s << u"pw"_s << u"..\\schluessel\\a.ppk"_s << true
                                            << relative.arg(u"..\\schluessel\\a.ppk"_s);
    }
    void gaps()
    {
        QFETCH(bool, siteLogin);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, key);
        QFETCH(bool, agent);
        TCase c;
        // The user goes only to the login that applies. In "site, no user" the stack keeps "super"
        // from the constructor, so the expected gap also proves that it is not used instead.
        c.Stack->SiteLogin = siteLogin;
        (siteLogin ? c.Site.User : c.Stack->User) = user;
        if (!siteLogin)
            c.Stack->KeyFile = key;
        // The entry is made even with an empty password, under the id of the login that applies;
        // only a site's key is carried in it.
        c.Secrets.insert(siteLogin ? c.Site.Id : c.Stack->Id, {password, QString(), siteLogin ? key : QString()});
        QTEST(LoginGap(c.Resolve(agent)), "gap");
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a source file, not
// in a header.
TALMERO_TEST(TestStackLogin)
#include "tst_stacklogin.moc"
