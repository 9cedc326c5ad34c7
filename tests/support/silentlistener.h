// A TCP port on 127.0.0.1 that takes connections into its backlog and never answers: a test
// sees whether anything (plink with a password) connected to it.
#pragma once

#include "loopbacksockets.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace KelmarTest {

class TSilentListener {
public:
    TSilentListener()
    {
        FFd = OpenTcpSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(FFd, 8) != 0
            || ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        FPort = ntohs(a.sin_port);
    }
    ~TSilentListener()
    {
        if (FFd >= 0)
            CloseSocket(FFd);
    }
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;

    int Port() const { return FPort; }
    bool Connected() const
    {
#ifdef _WIN32
        WSAPOLLFD p{SOCKET(FFd), POLLRDNORM, 0};
        return ::WSAPoll(&p, 1, 0) > 0;
#else
        pollfd p{FFd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
#endif
    }

private:
    int FFd = -1;
    int FPort = 0;
};

} // namespace KelmarTest
