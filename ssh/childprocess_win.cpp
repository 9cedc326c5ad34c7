// Windows implementation of the child process: CreateProcessW with a command line quoted so
// that CommandLineToArgvW gives back the arguments verbatim, output on an overlapped named
// pipe (so that a blocked read can be cancelled), no console window, and secrets handed
// over on one-shot named pipes (\\.\pipe\NAME) that only the current user may open.
#include "ssh/childprocess.h"

#include "ssh/ssherror.h"

#include <QDir>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <windows.h>
#include <sddl.h>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

constexpr DWORD PipeBufferSize = 64 * 1024;
constexpr int MaxSecrets = 8;

[[noreturn]] void RaiseOsError(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    if (message.isEmpty())
        message = u"Systemfehler %1"_s.arg(error);
    throw ESshError(message);
}

[[noreturn]] void RaiseLastError() { RaiseOsError(::GetLastError()); }

void CloseHandleOf(HANDLE &h)
{
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
    h = nullptr;
}

// Appends one argument so that CommandLineToArgvW (and the C runtime) give it back as it is:
// backslashes are literal unless they precede a quote; inside quotes, 2n backslashes before
// a quote mean n backslashes, 2n+1 mean n and a literal quote.
void AppendQuoted(std::wstring &line, const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
            line += L'"';
        } else {
            line.append(backslashes, L'\\');
            line += *it;
        }
    }
    line += L'"';
}

std::wstring Wide(const QString &s) { return s.toStdWString(); }

// A security descriptor that lets only the current user open the pipe; the default one
// would let everyone read from it.
class TUserOnlySecurity {
public:
    TUserOnlySecurity()
    {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            RaiseLastError();
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size ? size : 1);
        const bool ok = ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
        const DWORD error = ::GetLastError();
        ::CloseHandle(token);
        if (!ok)
            RaiseOsError(error);
        wchar_t *sid = nullptr;
        if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid))
            RaiseLastError();
        const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
        ::LocalFree(sid);
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &FDescriptor, nullptr))
            RaiseLastError();
        FAttributes.nLength = sizeof FAttributes;
        FAttributes.lpSecurityDescriptor = FDescriptor;
        FAttributes.bInheritHandle = FALSE;
    }
    ~TUserOnlySecurity() { ::LocalFree(FDescriptor); }
    TUserOnlySecurity(const TUserOnlySecurity &) = delete;
    TUserOnlySecurity &operator=(const TUserOnlySecurity &) = delete;
    SECURITY_ATTRIBUTES *Attributes() { return &FAttributes; }

private:
    PSECURITY_DESCRIPTOR FDescriptor = nullptr;
    SECURITY_ATTRIBUTES FAttributes{};
};

// A name no other pipe has: the process id, a counter and random bits.
std::wstring UniquePipeName(const wchar_t *kind)
{
    static std::atomic<unsigned> counter{0};
    const QString name = u"\\\\.\\pipe\\talmero-%1-%2-%3-%4"_s.arg(QString::fromWCharArray(kind))
                             .arg(::GetCurrentProcessId())
                             .arg(++counter)
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return Wide(name);
}

// Handles are made inheritable only while a child is being created under this lock, so a
// child started at the same time by another thread cannot take them along.
std::mutex &StartLock()
{
    static std::mutex lock;
    return lock;
}

// Serves one secret: waits for the first client of its pipe, writes the data, then closes the
// pipe for good, so the name opens once only. Stopped by the owner's Stop event.
class TSecretServer {
public:
    TSecretServer(QByteArray data, HANDLE stop) : FData(std::move(data)), FStop(stop)
    {
        TUserOnlySecurity security;
        FName = UniquePipeName(L"secret");
        FPipe = ::CreateNamedPipeW(FName.c_str(),
                                   PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                   PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   DWORD(FData.size()) + 1, 0, 0, security.Attributes());
        if (FPipe == INVALID_HANDLE_VALUE) {
            FPipe = nullptr;
            RaiseLastError();
        }
        FEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!FEvent) {
            const DWORD error = ::GetLastError();
            CloseHandleOf(FPipe);
            RaiseOsError(error);
        }
    }
    ~TSecretServer()
    {
        if (FThread.joinable())
            FThread.join();
        CloseHandleOf(FPipe);
        CloseHandleOf(FEvent);
    }
    TSecretServer(const TSecretServer &) = delete;
    TSecretServer &operator=(const TSecretServer &) = delete;

    QString Name() const { return QString::fromStdWString(FName); }
    void Serve()
    {
        FThread = std::thread([this] { Run(); });
    }

private:
    // Waits for the overlapped operation or the stop event; true when the operation ended.
    bool Await(OVERLAPPED &ov, DWORD &done)
    {
        const HANDLE handles[2] = {ov.hEvent, FStop};
        if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIoEx(FPipe, &ov);
            ::GetOverlappedResult(FPipe, &ov, &done, TRUE);
            return false;
        }
        return ::GetOverlappedResult(FPipe, &ov, &done, FALSE);
    }

    void Run()
    {
        OVERLAPPED ov{};
        ov.hEvent = FEvent;
        DWORD done = 0;
        if (!::ConnectNamedPipe(FPipe, &ov)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_IO_PENDING) {
                if (!Await(ov, done))
                    return;
            } else if (error != ERROR_PIPE_CONNECTED) {
                return;
            }
        }
        qsizetype written = 0;
        while (written < FData.size()) {
            ::ResetEvent(FEvent);
            ov = OVERLAPPED{};
            ov.hEvent = FEvent;
            done = 0;
            if (!::WriteFile(FPipe, FData.constData() + written, DWORD(FData.size() - written), &done, &ov)) {
                if (::GetLastError() != ERROR_IO_PENDING || !Await(ov, done))
                    break;
            }
            written += done;
        }
        // Waits until the client has read everything (Wine returns at once); then the pipe
        // is closed without DisconnectNamedPipe, which would discard unread data. The client
        // reads what is left and then the end; the name is gone with the only instance.
        ::FlushFileBuffers(FPipe);
        CloseHandleOf(FPipe);
    }

    QByteArray FData;
    HANDLE FStop;
    std::wstring FName;
    HANDLE FPipe = nullptr;
    HANDLE FEvent = nullptr;
    std::thread FThread;
};

} // namespace

struct TChildProcess::TImpl {
    PROCESS_INFORMATION Process{};
    bool Started = false;
    HANDLE Job = nullptr;
    HANDLE StdinWrite = nullptr;
    HANDLE StdoutRead = nullptr;  // overlapped
    HANDLE ReadEvent = nullptr;   // completion of one overlapped read
    HANDLE CancelEvent = nullptr; // set by CancelRead, stays set
    HANDLE StopEvent = nullptr;   // ends the secret servers
    std::vector<std::unique_ptr<TSecretServer>> Secrets;

    TImpl()
    {
        CancelEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        StopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ReadEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
};

TChildProcess::TChildProcess() : FImpl(std::make_unique<TImpl>())
{
    if (!FImpl->CancelEvent || !FImpl->StopEvent || !FImpl->ReadEvent)
        RaiseLastError();
}

TChildProcess::~TChildProcess()
{
    if (FImpl->Started && !HasExited()) {
        ::TerminateProcess(FImpl->Process.hProcess, 1);
        ::WaitForSingleObject(FImpl->Process.hProcess, 10000);
    }
    ::SetEvent(FImpl->StopEvent);
    FImpl->Secrets.clear();
    CloseHandleOf(FImpl->StdinWrite);
    CloseHandleOf(FImpl->StdoutRead);
    CloseHandleOf(FImpl->Process.hProcess);
    CloseHandleOf(FImpl->Process.hThread);
    CloseHandleOf(FImpl->Job);
    CloseHandleOf(FImpl->ReadEvent);
    CloseHandleOf(FImpl->CancelEvent);
    CloseHandleOf(FImpl->StopEvent);
}

QString TChildProcess::AddSecretInput(const QByteArray &Data)
{
    if (FImpl->Started || qsizetype(FImpl->Secrets.size()) >= MaxSecrets)
        RaiseOsError(ERROR_INVALID_PARAMETER);
    // As on POSIX, a secret must fit a pipe's buffer; anything larger is refused.
    if (Data.size() > qsizetype(PipeBufferSize))
        RaiseOsError(ERROR_INSUFFICIENT_BUFFER);
    FImpl->Secrets.push_back(std::make_unique<TSecretServer>(Data, FImpl->StopEvent));
    return FImpl->Secrets.back()->Name();
}

void TChildProcess::Start(const QString &Program, const QStringList &Arguments)
{
    if (FImpl->Started)
        RaiseOsError(ERROR_BUSY);

    // Output: the parent's end overlapped, the child's end a plain write handle used for
    // both standard output and standard error.
    TUserOnlySecurity security;
    const std::wstring outName = UniquePipeName(L"out");
    HANDLE outRead = ::CreateNamedPipeW(outName.c_str(),
                                        PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                                        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                        1, PipeBufferSize, PipeBufferSize, 0, security.Attributes());
    if (outRead == INVALID_HANDLE_VALUE)
        RaiseLastError();
    HANDLE outWrite = ::CreateFileW(outName.c_str(), GENERIC_WRITE, 0, security.Attributes(), OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outWrite == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(outRead);
        RaiseOsError(error);
    }
    HANDLE inRead = nullptr, inWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, nullptr, PipeBufferSize)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(outRead);
        ::CloseHandle(outWrite);
        RaiseOsError(error);
    }

    std::wstring line;
    AppendQuoted(line, Wide(QDir::toNativeSeparators(Program)));
    for (const QString &a : Arguments) {
        line += L' ';
        AppendQuoted(line, Wide(a));
    }
    const std::wstring application = Wide(QDir::toNativeSeparators(Program));

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = inRead;
    info.StartupInfo.hStdOutput = outWrite;
    info.StartupInfo.hStdError = outWrite;
    HANDLE inherited[2] = {inRead, outWrite};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<BYTE> list(listSize);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    bool haveList = ::InitializeProcThreadAttributeList(attributes, 1, 0, &listSize)
                    && ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                   sizeof inherited, nullptr, nullptr);
    if (haveList)
        info.lpAttributeList = attributes;

    BOOL created = FALSE;
    DWORD error = 0;
    {
        std::lock_guard guard(StartLock());
        ::SetHandleInformation(inRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        ::SetHandleInformation(outWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        created = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED
                                       | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                   nullptr, nullptr, &info.StartupInfo, &FImpl->Process);
        error = ::GetLastError();
        ::CloseHandle(inRead);
        ::CloseHandle(outWrite);
    }
    if (haveList)
        ::DeleteProcThreadAttributeList(attributes);
    if (!created) {
        ::CloseHandle(outRead);
        ::CloseHandle(inWrite);
        FImpl->Process = PROCESS_INFORMATION{};
        FImpl->Secrets.clear();
        RaiseOsError(error);
    }

    // A job that ends the child with this program, even when this program is killed.
    FImpl->Job = ::CreateJobObjectW(nullptr, nullptr);
    if (FImpl->Job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(FImpl->Job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
            || !::AssignProcessToJobObject(FImpl->Job, FImpl->Process.hProcess))
            CloseHandleOf(FImpl->Job);
    }
    ::ResumeThread(FImpl->Process.hThread);

    FImpl->StdoutRead = outRead;
    FImpl->StdinWrite = inWrite;
    FImpl->Started = true;
    for (auto &secret : FImpl->Secrets)
        secret->Serve();
}

bool TChildProcess::IsStarted() const { return FImpl->Started; }

qint64 TChildProcess::ProcessId() const { return FImpl->Started ? qint64(FImpl->Process.dwProcessId) : -1; }

qsizetype TChildProcess::Read(char *Buffer, qsizetype Size)
{
    HANDLE pipe = FImpl->StdoutRead;
    if (!pipe || Size <= 0)
        return 0;
    const DWORD want = DWORD(qMin<qsizetype>(Size, 1 << 20));
    for (;;) {
        if (::WaitForSingleObject(FImpl->CancelEvent, 0) == WAIT_OBJECT_0)
            return 0;
        ::ResetEvent(FImpl->ReadEvent);
        OVERLAPPED ov{};
        ov.hEvent = FImpl->ReadEvent;
        DWORD n = 0;
        if (!::ReadFile(pipe, Buffer, want, &n, &ov)) {
            if (::GetLastError() != ERROR_IO_PENDING)
                return 0; // broken pipe: every writer has closed its end
            // The child's end also counts as closed once the child has ended: a terminated
            // child's handle has been seen to linger under Wine, which would block here.
            const HANDLE handles[3] = {FImpl->ReadEvent, FImpl->CancelEvent, FImpl->Process.hProcess};
            const DWORD woken = ::WaitForMultipleObjects(3, handles, FALSE, INFINITE);
            if (woken != WAIT_OBJECT_0) {
                ::CancelIoEx(pipe, &ov);
                if (!::GetOverlappedResult(pipe, &ov, &n, TRUE))
                    n = 0;
                if (n > 0)
                    return qsizetype(n); // completed meanwhile
                DWORD available = 0;
                if (woken == WAIT_OBJECT_0 + 1 || !::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)
                    || available == 0)
                    return 0;
                continue; // what the ended child wrote is still read
            }
            if (!::GetOverlappedResult(pipe, &ov, &n, FALSE))
                return 0;
        }
        // A zero-byte write of the child completes a read without data; that is no end.
        if (n > 0)
            return qsizetype(n);
    }
}

void TChildProcess::CancelRead() { ::SetEvent(FImpl->CancelEvent); }

bool TChildProcess::WaitForReadable(int TimeoutMs)
{
    HANDLE pipe = FImpl->StdoutRead;
    if (!pipe)
        return true;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(TimeoutMs < 0 ? 0 : TimeoutMs);
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true; // data, or the end of the output: Read would not block
        if (::WaitForSingleObject(FImpl->Process.hProcess, 0) == WAIT_OBJECT_0)
            return true; // the child has ended: Read returns the end at once
        if (TimeoutMs >= 0 && steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

bool TChildProcess::Write(const QByteArray &Data)
{
    HANDLE pipe = FImpl->StdinWrite;
    // An ended child reads no more, even while its end of the pipe still lingers (Wine).
    if (!pipe || ::WaitForSingleObject(FImpl->Process.hProcess, 0) == WAIT_OBJECT_0)
        return false;
    qsizetype done = 0;
    while (done < Data.size()) {
        DWORD n = 0;
        if (!::WriteFile(pipe, Data.constData() + done, DWORD(Data.size() - done), &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

void TChildProcess::CloseInput() { CloseHandleOf(FImpl->StdinWrite); }

bool TChildProcess::HasExited()
{
    return FImpl->Started && ::WaitForSingleObject(FImpl->Process.hProcess, 0) == WAIT_OBJECT_0;
}

bool TChildProcess::WaitForExit(int TimeoutMs)
{
    if (!FImpl->Started)
        return false;
    const DWORD timeout = TimeoutMs < 0 ? INFINITE : DWORD(TimeoutMs);
    return ::WaitForSingleObject(FImpl->Process.hProcess, timeout) == WAIT_OBJECT_0;
}

void TChildProcess::Terminate()
{
    if (FImpl->Started && !HasExited())
        ::TerminateProcess(FImpl->Process.hProcess, 1);
}

} // namespace Kelmar
