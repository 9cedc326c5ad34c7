// The child program of the process tests, the same on every platform:
//   args A...      prints "[A]" and a line end (LF) for each argument, as UTF-8
//   joined         "one" on the output, "two" on the error output, "three" on the output
//   cat [FILE...]  copies each FILE (or the input when none) to the output; "!open" for a
//                  file that cannot be opened
//   sleep SECONDS
//   true
// On Windows the arguments are taken from the command line as CommandLineToArgvW splits it,
// which is the rule the process layer quotes for.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

std::vector<std::string> Arguments(int argc, char **argv)
{
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
        if (n > 1)
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, s.data(), n, nullptr, nullptr);
        args.push_back(s);
    }
    ::LocalFree(wide);
#else
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
#endif
    return args;
}

void Copy(std::FILE *from)
{
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        std::fwrite(buffer, 1, n, stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const std::vector<std::string> args = Arguments(argc, argv);
    const std::string mode = args.size() > 1 ? args[1] : std::string();
    if (mode == "args") {
        for (size_t i = 2; i < args.size(); ++i)
            std::printf("[%s]\n", args[i].c_str());
    } else if (mode == "joined") {
        std::fputs("one\n", stdout);
        std::fflush(stdout);
        std::fputs("two\n", stderr);
        std::fflush(stderr);
        std::fputs("three\n", stdout);
    } else if (mode == "cat") {
        if (args.size() == 2)
            Copy(stdin);
        for (size_t i = 2; i < args.size(); ++i) {
            std::FILE *f = std::fopen(args[i].c_str(), "rb");
            if (!f) {
                std::fputs("!open\n", stdout);
                continue;
            }
            Copy(f);
            std::fclose(f);
        }
    } else if (mode == "sleep" && args.size() > 2) {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(args[2].c_str())));
    } else if (mode != "true") {
        std::fputs("childprobe: unknown mode\n", stderr);
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
