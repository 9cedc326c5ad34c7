// Fuzz target: the INI reader and writer. The input is a settings file; its first line is
// also used as a key and its second as a value: a key the writer accepts must read back
// with that value, and the file's other "secrets" entries must keep theirs.
#include "core/errors.h"
#include "settings/inifile.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString text = KelmarFuzz::InputText(Data, Size);
    Kelmar::TIniFile ini = Kelmar::TIniFile::FromText(text);
    (void)ini.ReadBool(QStringLiteral("options"), QStringLiteral("writemem"), true);
    const QStringList lines = text.split(u'\n');
    const QString key = lines.value(0);
    const QString value = lines.value(1);
    const QString section = QStringLiteral("secrets");
    try {
        ini.WriteString(section, key, value);
    } catch (const Kelmar::EConfigError &) {
        return 0;
    }
    const Kelmar::TIniFile reread = Kelmar::TIniFile::FromText(ini.ToText());
    QString expected = value;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    KelmarFuzz::Require(reread.ReadString(section, key) == expected.trimmed(), "a written key reads back");
    for (const QString &other : ini.ReadSection(section))
        if (other.compare(key, Qt::CaseInsensitive) != 0)
            KelmarFuzz::Require(reread.ReadString(section, other) == ini.ReadString(section, other),
                                "other entries keep their values");
    return 0;
}
