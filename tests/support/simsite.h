// A site's stack pointed at an SSH server on 127.0.0.1, such as a running sim: for the tests
// of the window and of the command line program alike.
#pragma once

#include "simswitch.h"
#include "sites/sitemodel.h"

namespace KelmarTest {

// Port, user and (when known) the server's host key, confirmed for 127.0.0.1.
inline void PointAt(Kelmar::TSiteStack &Stack, int Port, const QString &User, const QString &HostKey)
{
    Stack.Host = QStringLiteral("127.0.0.1");
    Stack.User = User;
    Stack.SshPort = Port;
    Stack.HostKey = HostKey;
    Stack.HostKeyHost = HostKey.isEmpty() ? QString() : QStringLiteral("127.0.0.1");
}

// The sim's port, user and host key (or no host key yet).
inline void PointAt(Kelmar::TSiteStack &Stack, const TSimSwitch &Sim, bool WithKey = true)
{
    PointAt(Stack, Sim.Port(), Sim.Options().User, WithKey ? Sim.Fingerprint() : QString());
}

} // namespace KelmarTest
