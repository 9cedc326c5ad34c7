// The device map of the selected stack: rebuilding the map from the stack's stored texts,
// and the questions the views ask about it.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "devices/devicereaders.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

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
