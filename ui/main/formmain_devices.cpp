// The device map of the selected stack: reading the three tables on a session, rebuilding
// the map from the stack's stored texts, and the questions the views ask about it.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "core/switchcli.h"
#include "devices/devicereaders.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

TDeviceTexts TFormMain::QueryDeviceTables(TPlinkSession &Session, const TLogProc &LogLine)
{
    auto run = [&](const QString &Command, int TimeoutMs) -> QString {
        if (LogLine)
            LogLine(Command + u" ..."_s);
        try {
            return Session.Execute(Command, TimeoutMs);
        } catch (const ESshCancelled &) {
            throw; // the user's cancel ends the whole action
        } catch (const EKelmarError &e) {
            if (LogLine)
                LogLine(u"\"%1\" fehlgeschlagen: %2"_s.arg(Command, e.Message()));
        } catch (const std::exception &e) {
            if (LogLine)
                LogLine(u"\"%1\" fehlgeschlagen: %2"_s.arg(Command, QString::fromUtf8(e.what())));
        }
        return {};
    };
    TDeviceTexts texts;
    texts.Mac = run(Cli::ShowMacAddress, Cli::ShowMacAddressTimeoutMs);
    texts.Arp = run(Cli::ShowArp, Cli::ShowArpTimeoutMs);
    texts.Lldp = run(Cli::ShowLldpNeighborsDetail, Cli::ShowLldpTimeoutMs);
    return texts;
}

void TFormMain::LoadDeviceTables()
{
    TDeviceMap map;
    if (FStack && (!FStack->MacText.isEmpty() || !FStack->ArpText.isEmpty() || !FStack->LldpText.isEmpty())) {
        try {
            map = ParseDevices(FStack->MacText, FStack->ArpText, FStack->LldpText);
        } catch (const EKelmarError &e) {
            Log(u"Geräte-Tabellen nicht lesbar: "_s + e.Message());
            map.clear();
        } catch (const std::exception &e) {
            Log(u"Geräte-Tabellen nicht lesbar: "_s + QString::fromUtf8(e.what()));
            map.clear();
        }
    }
    FDevices = std::move(map);
    FSearchFrom = 0;
}

bool TFormMain::DevicesAt(TPortKey Port, TPortDevices &Devices) const
{
    const auto it = FDevices.constFind(Port);
    if (it == FDevices.cend() || it->IsEmpty())
        return false;
    Devices = *it;
    return true;
}

int TFormMain::DeviceCount() const
{
    int count = 0;
    for (const TPortDevices &d : FDevices)
        count += int(d.Devices.size());
    return count;
}

} // namespace Kelmar
