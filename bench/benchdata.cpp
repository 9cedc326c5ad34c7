// Generators of large, realistic switch texts for the benchmarks.
#include "benchdata.h"

#include <QStringList>

namespace KelmarBench {

using namespace Qt::StringLiterals;

TConfigShape ScaledShape(int Scale)
{
    TConfigShape shape;
    shape.Units *= Scale;
    shape.Vlans *= Scale;
    return shape;
}

QString GenerateRunningConfig(const TConfigShape &Shape)
{
    QString text;
    text.reserve(qsizetype(Shape.Vlans) * 260 + qsizetype(Shape.Units) * 4000);
    text += u"Current configuration:\n!\nver 08.0.95hT213\n!\n"_s;
    for (int u = 1; u <= Shape.Units; ++u) {
        text += u"stack unit %1\n  module 1 icx7450-48p-poe-management-module\n"
                u"  module 2 icx7400-xgf-4port-40g-module\n  priority 128\n  stack-port %1/3/1\n!\n"_s.arg(u);
    }
    text += u"lag uplink dynamic id 1\n ports ethe 1/2/1 to 1/2/2\n!\n"_s;
    if (Shape.RealStackForms) {
        for (int u = 1; u <= Shape.Units; ++u)
            text += u"lag \"srv-%1\" dynamic id %2\n ports ethernet %1/2/5 ethernet %1/2/6 \n primary-port %1/2/5\n"
                    u" deploy\n port-name \"Server %1\" ethernet %1/2/5\n port-name Server %1b ethernet %1/2/6\n!\n"_s
                        .arg(u).arg(10 + u);
    }
    text += u"vlan 1 name DEFAULT-VLAN by port\n"_s;
    if (Shape.RealStackForms) {
        for (int u = 1; u <= Shape.Units; ++u)
            text += u" no untagged ethe %1/2/7 to %1/2/8 \n"_s.arg(u);
    }
    text += u"!\n"_s;
    const int accessPorts = Shape.Units * 48;
    for (int v = 2; v <= Shape.Vlans + 1; ++v) {
        text += (v % 3 == 0) ? u"vlan %1 name \"Segment %1 Office\" by port\n"_s.arg(v)
                             : u"vlan %1 name VLAN-%1 by port\n"_s.arg(v);
        // Uplinks of a few units carry the VLAN tagged, as do the LAGs.
        text += u" tagged"_s;
        for (int k = 0; k < 3; ++k) {
            const int unit = 1 + (v + k * 3) % Shape.Units;
            text += u" ethe %1/2/1 to %1/2/8"_s.arg(unit);
        }
        text += u" lag 1 to 2 \n"_s;
        // Access ports are spread over the VLANs, one untagged VLAN each.
        for (int p = v - 2; p < accessPorts; p += Shape.Vlans) {
            const int unit = 1 + p / 48;
            const int port = 1 + p % 48;
            text += u" untagged ethe %1/1/%2\n"_s.arg(unit).arg(port);
        }
        if (v % 4 == 0)
            text += u" router-interface ve %1\n"_s.arg(v);
        text += u" spanning-tree 802-1w\n spanning-tree 802-1w priority 4096\n!\n"_s;
    }
    for (int u = 1; u <= Shape.Units; ++u) {
        if (Shape.RealStackForms)
            text += u"interface ethernet %1/1/1 to %1/1/47\n inline power\n spanning-tree 802-1w admin-edge-port\n!\n"_s
                        .arg(u);
        for (int m = 1; m <= 2; ++m) {
            const int ports = m == 1 ? 48 : 8;
            for (int p = 1; p <= ports; ++p) {
                text += u"interface ethernet %1/%2/%3\n port-name %4 Raum %1.%3\n"_s.arg(u).arg(m).arg(p).arg(
                    m == 1 ? u"Arbeitsplatz"_s : u"Uplink"_s);
                if (m == 1)
                    text += u" inline power\n"_s;
                else
                    text += u" speed-duplex 10G-full\n optical-monitor\n"_s;
                if (p % 7 == 0)
                    text += u" disable\n"_s;
                // The unit's uplinks are tagged in VLAN u - 1 + Units, among others.
                if (Shape.RealStackForms && m == 2 && p == 3)
                    text += u" dual-mode  %1\n"_s.arg(u - 1 + Shape.Units);
                text += u"!\n"_s;
            }
        }
    }
    text += u"interface lag 1\n port-name Core uplink\n!\nend\n"_s;
    return text;
}

qsizetype SplitLinesBaseline(const QString &Text)
{
    return Text.split(u'\n').size();
}

} // namespace KelmarBench
