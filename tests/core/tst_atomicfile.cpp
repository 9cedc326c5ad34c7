// Placing a new file where the file system refuses hard links: the file takes its name only
// when no file has it, and an existing file is never touched.
#include "core/atomicfile.h"
#include "testregistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Opened without the Text flag, so "\r\n" reaches the disk unchanged on each platform. The result
// is true only when the file opened and took all the bytes; the QFile closes on return.
bool WriteBytes(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
}

// A missing or unopenable file reads as empty, the same as a file without content.
QByteArray ReadBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
#ifndef Q_OS_WIN
    void placeWithoutLink_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("name free: placed") << false;
        QTest::newRow("name taken: left alone") << true;
    }
    void placeWithoutLink()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        const QString temp = dir.filePath(u"backup.cfg.tmp1"_s);
        const QString target = dir.filePath(u"backup.cfg"_s);
        QVERIFY(WriteBytes(temp, "neu\r\n"));
        if (targetExists)
            QVERIFY(WriteBytes(target, "alt"));
        // Cleared first, so that a value left by earlier file work cannot satisfy the EEXIST
        // comparison below.
        errno = 0;
        const bool placed = PlaceNewFileWithoutLink(temp, target);
        QCOMPARE(placed, !targetExists);
        QCOMPARE(ReadBytes(target), targetExists ? QByteArray("alt") : QByteArray("neu\r\n"));
        // Placing uses up the temporary file; when the name is taken, it must still be there under
        // its own name.
        QCOMPARE(QFile::exists(temp), targetExists);
        if (targetExists)
            QCOMPARE(errno, EEXIST);
    }

    void linkRefusals_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("refused");
        QTest::newRow("EPERM (FAT)") << EPERM << true;
        QTest::newRow("EOPNOTSUPP (SMB)") << EOPNOTSUPP << true;
        QTest::newRow("ENOSYS") << ENOSYS << true;
        QTest::newRow("EEXIST is no refusal") << EEXIST << false;
        QTest::newRow("ENOSPC is no refusal") << ENOSPC << false;
    }
    void linkRefusals()
    {
        QFETCH(int, error);
        QFETCH(bool, refused);
        // EEXIST means a taken name and ENOSPC a full disk; neither says that the file system
        // lacks hard links.
        QCOMPARE(HardLinkRefused(error), refused);
    }
#endif
};

TALMERO_TEST(TestAtomicFile)
#include "tst_atomicfile.moc"
