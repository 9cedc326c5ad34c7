// Reading a stack over SSH: the configuration, the port status and the device tables (MAC,
// ARP, LLDP) in one session, or the port status and device tables alone. Parameters in, a
// result out: the functions run on a background worker, touch no window and no site, and
// log through their callback.
#pragma once

#include "core/portstatus.h"
#include "core/switchstate.h"
#include "ssh/plinksession.h"

#include <QString>

#include <memory>

namespace Kelmar {

// The three raw texts of the device tables as the switch printed them.
struct TDeviceTexts {
    QString Mac;
    QString Arp;
    QString Lldp;
};

// What reading a whole stack hands back.
struct TStackRead {
    QString ConfigText;                  // "show running-config"
    QString BriefText;                   // "show interfaces brief"
    TDeviceTexts Devices;
    std::unique_ptr<TSwitchState> State; // the configuration with the port status merged
};

// What a status query hands back.
struct TStatusRead {
    QString BriefText;
    TDeviceTexts Devices;
    TPortStatusMap Status; // the port lines of BriefText, never empty
};

// The three device tables on an open session, each with its time-out from Timeouts. A table
// that fails is logged and left empty; only the user's cancel (ESshCancelled) passes on.
// Steps (optional): each table is one step of it.
TDeviceTexts QueryDeviceTables(TPlinkSession &Session, const TSshTimeouts &Timeouts, const TLogProc &Log,
                               TActionSteps *Steps = nullptr);

// Opens a session, reads the configuration, the port status and the device tables (without
// Devices: not them), closes the session and parses. Raises the error of the session or of
// the parser; ESshError with RunningConfigProblem or InterfacesBriefProblem when an answer
// lacks the shape of what was asked (nothing is handed back then). P.Steps hears six steps (three without Devices): connecting, configuration,
// port status, MAC, ARP, LLDP.
TStackRead ReadStack(const TSshParams &P, const TLogProc &Log, bool Devices = true);

// Opens a session, reads the port status and the device tables. Raises the error of the
// session, or ESshError when "show interfaces brief" is no such table (InterfacesBriefProblem)
// or holds no port line. P.Steps hears five
// steps: connecting, port status, MAC, ARP, LLDP.
TStatusRead QueryStackStatus(const TSshParams &P, const TLogProc &Log);

} // namespace Kelmar
