// Ends this process at once, as a kill from outside would: no destructors run, no buffer is
// flushed. On Windows with the exit code QProcess::kill uses, which QProcess reports as a crash.
#pragma once

#ifdef _WIN32
#include <windows.h>
inline void KillSelf() { ::TerminateProcess(::GetCurrentProcess(), 0xf291); }
#else
#include <csignal>
#include <unistd.h>
inline void KillSelf() { ::kill(::getpid(), SIGKILL); }
#endif
