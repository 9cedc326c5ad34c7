// One main for each test executable: runs every registered test class in turn.
// The application object is a QApplication so widget tests can run (offscreen); built with
// TALMERO_TEST_CORE_ONLY it is a QCoreApplication, for test programs that link no widgets.
//
// Command line: the usual Qt Test options, plus
//   -class NAME      run only the class NAME (CTest starts one process per class this way;
//                    the environment variable TALMERO_TEST_CLASS does the same);
//   FUNCTION[:TAG]   test functions as Qt Test takes them; each class receives only the
//                    functions it has, and classes without any of them do not run.
// An exception that escapes a class is reported as that class's failure and the next class
// still runs. Every temporary file of the run lies in one folder that a guard process
// removes when this process ends, however it ends (see runfolder.h).
#include "runfolder.h"
#include "testregistry.h"

#ifdef TALMERO_TEST_CORE_ONLY
#include <QCoreApplication>
#else
#include <QApplication>
#include <QFontDatabase>
#endif
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QTest>

#include <cstdio>
#include <exception>
#include <set>
#include <string>

namespace KelmarTest {
std::vector<TestFactory> &registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}
} // namespace KelmarTest

namespace {

// Qt Test options followed by a value of their own.
bool TakesValue(const std::string &Option)
{
    static const std::set<std::string> options{"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
                                               "-seed", "-iterations", "-median", "-minimumvalue",
                                               "-minimumtotal", "-perfcounter", "-repeat", "-platform"};
    return options.count(Option) > 0;
}

bool HasTestFunction(const QMetaObject *Meta, const std::string &Name)
{
    for (int i = Meta->methodOffset(); i < Meta->methodCount(); ++i) {
        const QMetaMethod m = Meta->method(i);
        if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private
            && m.parameterCount() == 0 && m.name().toStdString() == Name)
            return true;
    }
    return false;
}

struct TCommandLine {
    std::vector<std::string> Options; // passed to every class
    std::vector<std::string> Functions;
    std::string OnlyClass;
};

TCommandLine Split(int Argc, char **Argv)
{
    TCommandLine c;
    for (int i = 1; i < Argc; ++i) {
        const std::string a = Argv[i];
        if (a == "-class" && i + 1 < Argc) {
            c.OnlyClass = Argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            c.Options.push_back(a);
            if (TakesValue(a) && i + 1 < Argc)
                c.Options.push_back(Argv[++i]);
        } else {
            c.Functions.push_back(a);
        }
    }
    return c;
}

std::string FunctionName(const std::string &Argument)
{
    return Argument.substr(0, Argument.find(':'));
}

int RunOne(QObject *Test, const std::string &Program, const std::vector<std::string> &Arguments)
{
    std::vector<std::string> args{Program};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char *name = Test->metaObject()->className();
    try {
        return QTest::qExec(Test, int(args.size()), argv.data());
    } catch (const std::exception &e) {
        std::fprintf(stdout, "FAIL!  : %s: an exception escaped the test class: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stdout, "FAIL!  : %s: an exception of unknown type escaped the test class\n", name);
    }
    std::fflush(stdout);
    return 1;
}

#ifndef TALMERO_TEST_CORE_ONLY
// The offscreen platform with one screen of a common desktop's size (its own default is
// 800 x 600, smaller than the window's opening size), described in a file in the run folder.
QByteArray OffscreenPlatform()
{
    const QString config = KelmarTest::RunFolder() + QStringLiteral("/offscreen-screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920, "height": 1200,
                         "logicalDpi": 96, "dpr": 1}]})")
               < 0)
        return "offscreen";
    file.close();
#ifdef Q_OS_WIN
    // The platform's options are split at colons, so a drive letter would cut the name: the
    // file is named relative to the working folder (absolute only on another drive).
    const QString relative = QDir::current().relativeFilePath(config);
    if (relative.contains(u':'))
        return "offscreen";
    return "offscreen:configfile=" + QFile::encodeName(relative);
#else
    return "offscreen:configfile=" + QFile::encodeName(config);
#endif
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Before any thread exists: the guard process is forked here.
    KelmarTest::StartRunFolder();
#ifdef TALMERO_TEST_CORE_ONLY
    QCoreApplication app(argc, argv);
#else
    // CTest names the plain offscreen platform; it gets the screen of a desktop too.
    if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", OffscreenPlatform());
    QApplication app(argc, argv);
    // The fixed-pitch font of every machine that ran scripts/setup, so that no result depends
    // on which other fonts a machine has (where "monospace" is a proportional font, say).
    for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            std::fprintf(stderr, "Schrift fehlt: %s (fonts-dejavu-core, scripts/setup)\n", file);
    }
#endif
    TCommandLine line = Split(argc, argv);
    // TALMERO_TEST_CLASS=<class name> runs only that class, like -class.
    if (line.OnlyClass.empty())
        line.OnlyClass = qEnvironmentVariable("TALMERO_TEST_CLASS").toStdString();

    int failed = 0;
    int ran = 0;
    std::set<std::string> found;
    for (const auto &factory : KelmarTest::registeredTests()) {
        std::unique_ptr<QObject> test = factory();
        const QMetaObject *meta = test->metaObject();
        if (!line.OnlyClass.empty() && line.OnlyClass != meta->className())
            continue;
        std::vector<std::string> args = line.Options;
        bool any = line.Functions.empty();
        for (const std::string &f : line.Functions) {
            if (HasTestFunction(meta, FunctionName(f))) {
                args.push_back(f);
                found.insert(f);
                any = true;
            }
        }
        if (!any)
            continue;
        ++ran;
        failed += RunOne(test.get(), argv[0], args) != 0 ? 1 : 0;
    }
    for (const std::string &f : line.Functions) {
        if (!found.count(f)) {
            std::fprintf(stderr, "Unknown test function: %s\n", f.c_str());
            ++failed;
        }
    }
    if (ran == 0 && !line.OnlyClass.empty()) {
        std::fprintf(stderr, "Unknown test class: %s\n", line.OnlyClass.c_str());
        ++failed;
    }
    KelmarTest::FinishRunFolder();
    return failed == 0 ? 0 : 1;
}
