// The characters a switch's line editor acts on while a name is typed, as test rows: each
// form is a harmless-looking name that, typed as it stands, would erase what came before and
// run what follows it as a command of its own.
#pragma once

#include <QList>
#include <QString>
#include <QTest>

namespace KelmarTest {

struct TInjectionForm {
    const char *Tag;
    QString Name;
};

inline QList<TInjectionForm> InjectionForms()
{
    using namespace Qt::StringLiterals;
    const auto with = [](char16_t C, const QString &Tail) { return u"Kamera"_s + QString(16, QChar(C)) + Tail; };
    return {
        {"DEL", with(0x7F, u"no vlan 30"_s)},
        {"backspace", with(0x08, u"write memory"_s)},
        {"Ctrl-U", u"Kamera"_s + QChar(0x15) + u"disable"_s},
        {"Ctrl-W", u"Kamera"_s + QChar(0x17) + u"no vlan 30"_s},
        {"ESC", u"Kamera"_s + QChar(0x1B) + u"[2K"_s},
        {"tab", u"Kamera"_s + QChar(0x09) + u"1"_s},
        {"CR", u"Kamera\rno vlan 30"_s},
        {"LF", u"Kamera\nno vlan 30"_s},
        {"question mark", u"Kamera?"_s},
        {"line separator U+2028", u"Kamera"_s + QChar(0x2028) + u"no vlan 30"_s},
        {"next line U+0085", u"Kamera"_s + QChar(0x85) + u"no vlan 30"_s},
    };
}

// Adds one row per form with the name as the only column "name".
inline void AddInjectionRows()
{
    QTest::addColumn<QString>("name");
    for (const TInjectionForm &form : InjectionForms())
        QTest::newRow(form.Tag) << form.Name;
}

} // namespace KelmarTest
