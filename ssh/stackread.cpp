// Reading a stack over SSH: configuration, port status and device tables.
#include "ssh/stackread.h"

#include "core/answershape.h"
#include "core/errors.h"
#include "core/runningconfig.h"
#include "core/secretfilter.h"
#include "core/switchcli.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

void LogLine(const TLogProc &Log, const QString &Line)
{
    if (Log)
        Log(Line);
}

constexpr int DeviceTableCount = 3; // MAC, ARP, LLDP

} // namespace

TDeviceTexts QueryDeviceTables(TPlinkSession &Session, const TSshTimeouts &Timeouts, const TLogProc &Log,
                               TActionSteps *Steps)
{
    auto run = [&](const QString &Command, const QString &Step, int TimeoutMs) -> QString {
        if (Steps)
            Steps->Next(Step);
        LogLine(Log, Command + u" ..."_s);
        try {
            QString text = Session.Execute(Command, TimeoutMs);
            // An error line is no table; an empty table is kept as what the switch said.
            if (const QString problem = DeviceTableProblem(Command, text); !problem.isEmpty()) {
                LogLine(Log, Session.WithoutSecrets(problem));
                return {};
            }
            return text;
        } catch (const ESshCancelled &) {
            throw; // the user's cancel ends the whole action
        } catch (const EKelmarError &e) {
            LogLine(Log, u"\"%1\" fehlgeschlagen: %2"_s.arg(Command, e.Message()));
        } catch (const std::exception &e) {
            LogLine(Log, u"\"%1\" fehlgeschlagen: %2"_s.arg(Command, QString::fromUtf8(e.what())));
        }
        return {};
    };
    TDeviceTexts texts;
    texts.Mac = run(Cli::ShowMacAddress, u"Lese MAC-Tabelle"_s, Timeouts.ShowMacAddressMs);
    texts.Arp = run(Cli::ShowArp, u"Lese ARP-Tabelle"_s, Timeouts.ShowArpMs);
    texts.Lldp = run(Cli::ShowLldpNeighborsDetail, u"Lese LLDP-Nachbarn"_s, Timeouts.ShowLldpMs);
    return texts;
}

TStackRead ReadStack(const TSshParams &P, const TLogProc &Log, bool Devices)
{
    TStackRead result;
    TActionSteps steps(P.Steps, 3 + (Devices ? DeviceTableCount : 0)); // connecting, configuration, status
    {
        TPlinkSession session(P, Log); // closed when it goes out of scope, also on failure
        steps.Next(ConnectStep(P.Host));
        session.Open();
        steps.Next(u"Lese Konfiguration"_s);
        LogLine(Log, Cli::ShowRunningConfig + u" ..."_s);
        result.ConfigText = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
        // Only an answer with the configuration's frame is a configuration; anything else
        // fails the read before anything is stored.
        if (const QString problem = RunningConfigProblem(result.ConfigText); !problem.isEmpty())
            throw ESshError(RemoveSecrets(problem, {P.Password, P.EnablePassword}));
        steps.Next(u"Lese Port-Status"_s);
        LogLine(Log, Cli::ShowInterfacesBrief + u" ..."_s);
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        if (const QString problem = InterfacesBriefProblem(result.BriefText); !problem.isEmpty())
            throw ESshError(RemoveSecrets(problem, {P.Password, P.EnablePassword}));
        if (Devices)
            result.Devices = QueryDeviceTables(session, P.Timeouts, Log, &steps);
    }
    result.State = ParseRunningConfig(result.ConfigText);
    result.State->ApplyInterfacesBrief(result.BriefText);
    return result;
}

TStatusRead QueryStackStatus(const TSshParams &P, const TLogProc &Log)
{
    TStatusRead result;
    TActionSteps steps(P.Steps, 2 + DeviceTableCount);
    {
        TPlinkSession session(P, Log);
        steps.Next(ConnectStep(P.Host));
        session.Open();
        steps.Next(u"Lese Port-Status"_s);
        LogLine(Log, Cli::ShowInterfacesBrief + u" ..."_s);
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        if (const QString problem = InterfacesBriefProblem(result.BriefText); !problem.isEmpty())
            throw ESshError(RemoveSecrets(problem, {P.Password, P.EnablePassword}));
        result.Devices = QueryDeviceTables(session, P.Timeouts, Log, &steps);
    }
    result.Status = ParseInterfacesBrief(result.BriefText);
    if (result.Status.isEmpty())
        throw ESshError(u"Keine Port-Zeilen in \"show interfaces brief\" gefunden."_s);
    return result;
}

} // namespace Kelmar
