// BSD sockets for tests that hold a loopback port themselves, on POSIX and on Windows (where
// Winsock must be started once and a socket is closed by its own function).
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace KelmarTest {

// A TCP socket, or -1.
inline int OpenTcpSocket()
{
#ifdef _WIN32
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        return -1;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    return s == INVALID_SOCKET ? -1 : int(s);
#else
    return ::socket(AF_INET, SOCK_STREAM, 0);
#endif
}

inline void CloseSocket(int Socket)
{
#ifdef _WIN32
    ::closesocket(SOCKET(Socket));
#else
    ::close(Socket);
#endif
}

} // namespace KelmarTest
