// The checks before an apply as the window asks them: what it knows of a stack (its address,
// its device tables, the uplink threshold of the settings), the uplinks of the shown stack for
// the port table, and the second confirmation when a preview gave warnings.
#include "ui/main/formmain.h"

#include "devices/uplinkhints.h"
#include "ui/userinteraction.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TApplyCheckOptions TFormMain::CheckOptionsOf(const TSiteStack *Stack)
{
    // The shown stack: the address as typed and the device tables as loaded.
    if (!Stack || Stack == FStack)
        return RoundTrip().CheckOptions(edHost->text(), UplinkHintsOf(FDevices));
    return RoundTrip().CheckOptionsOf(*Stack, [this](const QString &Line) { Log(Line); });
}

void TFormMain::RefreshUplinks()
{
    FUplinkEvidence.clear();
    FUplinks = FPlan.HasState() ? FindUplinks(*FPlan.State(), UplinkHintsOf(FDevices), FSettingsFile.Settings().UplinkMacCount,
                                              &FUplinkEvidence)
                      : QMap<TPortKey, QString>();
}

QString TFormMain::WarningList(const QStringList &Warnings)
{
    QString text;
    for (const QString &w : Warnings)
        text += u"\r\n  • "_s + w;
    return text;
}

bool TFormMain::ConfirmWarnings(const QStringList &Warnings, const QString &Target)
{
    if (Warnings.isEmpty())
        return true;
    const QString question = u"Die Vorschau hat %1 Warnung(en) ergeben:%2\r\n\r\nTrotzdem auf %3 anwenden?"_s
                                 .arg(Warnings.size())
                                 .arg(WarningList(Warnings), Target);
    if (!FUser.Confirm(question, false)) {
        Log(u"Anwenden abgebrochen: Warnungen nicht bestätigt."_s);
        return false;
    }
    for (const QString &w : Warnings)
        Log(u"Warnung bestätigt: "_s + w);
    return true;
}

} // namespace Kelmar
