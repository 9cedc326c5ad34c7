// The checks before an apply as the window asks them: what it knows of a stack (its address,
// its device tables, the uplink threshold of the settings), the uplinks of the shown stack for
// the port table, and the second confirmation when a preview gave warnings.
#include "ui/main/formmain.h"

#include "core/errors.h"
#include "devices/devicereaders.h"
#include "devices/uplinkhints.h"
#include "ui/userinteraction.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Kelmar {

TApplyCheckOptions TFormMain::CheckOptionsOf(const TSiteStack *Stack)
{
    TApplyCheckOptions options;
    options.UplinkMacCount = FSettingsFile.Settings().UplinkMacCount;
    if (!Stack || Stack == FStack) {
        options.Host = edHost->text().trimmed();
        options.Hints = UplinkHintsOf(FDevices);
        return options;
    }
    options.Host = Stack->Host.trimmed();
    if (!Stack->MacText.isEmpty() || !Stack->LldpText.isEmpty()) {
        try {
            options.Hints = UplinkHintsOf(ParseDevices(Stack->MacText, QString(), Stack->LldpText));
        } catch (const EKelmarError &e) {
            Log(u"Geräte-Tabellen von \"%1\" nicht lesbar: %2"_s.arg(Stack->DisplayName(), e.Message()));
        }
    }
    return options;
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
