// Reading a stack over SSH: configuration, port status and device tables.
#include "ssh/stackread.h"

#include "core/errors.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

void LogLine(const TLogProc &Log, const QString &Line)
{
    if (Log)
        Log(Line);
}

} // namespace

TDeviceTexts QueryDeviceTables(TPlinkSession &Session, const TSshTimeouts &Timeouts, const TLogProc &Log)
{
    auto run = [&](const QString &Command, int TimeoutMs) -> QString {
        LogLine(Log, Command + u" ..."_s);
        try {
            return Session.Execute(Command, TimeoutMs);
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
    texts.Mac = run(Cli::ShowMacAddress, Timeouts.ShowMacAddressMs);
    texts.Arp = run(Cli::ShowArp, Timeouts.ShowArpMs);
    texts.Lldp = run(Cli::ShowLldpNeighborsDetail, Timeouts.ShowLldpMs);
    return texts;
}

TStackRead ReadStack(const TSshParams &P, const TLogProc &Log, bool Devices)
{
    TStackRead result;
    {
        TPlinkSession session(P, Log); // closed when it goes out of scope, also on failure
        session.Open();
        LogLine(Log, Cli::ShowRunningConfig + u" ..."_s);
        result.ConfigText = session.Execute(Cli::ShowRunningConfig, P.Timeouts.ShowRunningConfigMs);
        LogLine(Log, Cli::ShowInterfacesBrief + u" ..."_s);
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        if (Devices)
            result.Devices = QueryDeviceTables(session, P.Timeouts, Log);
    }
    result.State = ParseRunningConfig(result.ConfigText);
    result.State->ApplyInterfacesBrief(result.BriefText);
    return result;
}

TStatusRead QueryStackStatus(const TSshParams &P, const TLogProc &Log)
{
    TStatusRead result;
    {
        TPlinkSession session(P, Log);
        session.Open();
        LogLine(Log, Cli::ShowInterfacesBrief + u" ..."_s);
        result.BriefText = session.Execute(Cli::ShowInterfacesBrief, P.Timeouts.ShowInterfacesBriefMs);
        result.Devices = QueryDeviceTables(session, P.Timeouts, Log);
    }
    result.Status = ParseInterfacesBrief(result.BriefText);
    if (result.Status.isEmpty())
        throw ESshError(u"Keine Port-Zeilen in \"show interfaces brief\" gefunden."_s);
    return result;
}

} // namespace Kelmar
