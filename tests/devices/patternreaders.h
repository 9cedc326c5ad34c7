// Pattern-based reference readers of the MAC, ARP and LLDP tables (see patternreaders.cpp).
#pragma once

#include "devices/devicereaders.h"

namespace KelmarTest {

bool PatternDevicePort(const QString &Text, Kelmar::TPortKey &Port);
Kelmar::TDeviceMap PatternDevices(const QString &MacText, const QString &ArpText, const QString &LldpText);
void PatternMacTable(const QString &Text, Kelmar::TDeviceMap &Map, Kelmar::TMacPorts &MacPorts);
void PatternArpTable(const QString &Text, Kelmar::TDeviceMap &Map, const Kelmar::TMacPorts &MacPorts);
void PatternLldpDetail(const QString &Text, Kelmar::TDeviceMap &Map);

} // namespace KelmarTest
