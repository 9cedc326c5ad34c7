// Skins: the recolouring and compacting rules, skin names, installing a skin and the
// fallback to the light skin when the dark theme cannot be built.
#include "testregistry.h"
#include "ui/theme/appskin.h"
#include "ui/theme/contrast.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>
#include <memory>
#include <stdexcept>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {
// Checks the skin code in two layers. The pure rules (colour, font size, theme, name and caption)
// run as data-driven slots that compare return values, while the slots that call ApplySkin read
// the result back from QApplication's palette, style and fonts. That application-wide state
// outlives a slot, so those slots first put on a different skin, and the light skin is applied
// before and after the whole class. The palette built here from a fresh Fusion style is the
// yardstick for the light skin, independent of whatever is currently installed.
QPalette FusionLightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    return fusion->standardPalette();
}
} // namespace

// FBaseFont is the font every light-skin check compares with. It is valid only after initTestCase,
// which QtTest runs before the other slots.
class TestAppSkin : public QObject {
    Q_OBJECT
    QFont FBaseFont;

private Q_SLOTS:
    // Earlier classes of the same run may leave a dark skin and its font behind.
    void initTestCase()
    {
        // Must come before the font is read: a dark skin left active would make its 12 pixel font
        // the reference, and the later light-skin comparisons would measure against it.
        ApplySkin(skLight);
        FBaseFont = QApplication::font();
    }
    // The classes of this folder share one QApplication, so the next class starts from the light
    // skin.
    void cleanupTestCase() { ApplySkin(skLight); }

    // The rows pin the edges of the rule: only hues from 0.5 (included) to about 0.695 with an HSL
    // saturation above 0.3 turn, and saturation, lightness and alpha stay.
    void recolour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("hue");
        QTest::addColumn<QColor>("expected");
        // The hue is (4 + (25 - 102) / 205) / 6 = 0.604, so it turns. At hue 0.36 green is the
        // largest channel, red the smallest, and blue is 25 + 0.16 * 205 = 57.8, rounded to 58.
        QTest::newRow("hue 0.6 to green") << QColor(25, 102, 230) << 0.36 << QColor(25, 230, 58);
        QTest::newRow("hue 0.6 to orange") << QColor(25, 102, 230) << 0.078 << QColor(230, 121, 25);
        QTest::newRow("Windows blue to green") << QColor(0, 120, 215) << 0.36 << QColor(0, 215, 34);
        QTest::newRow("hue exactly 0.5") << QColor(0, 255, 255) << 0.36 << QColor(0, 255, 41);
        QTest::newRow("hue just below 0.5") << QColor(0, 255, 254) << 0.36 << QColor(0, 255, 254);
        QTest::newRow("hue 0.6948, inside 0.695") << QColor(43, 0, 255) << 0.36 << QColor(0, 255, 41);
        QTest::newRow("hue 0.6954, beyond 0.695") << QColor(44, 0, 255) << 0.36 << QColor(44, 0, 255);
        // Saturation is (130 - 70) / (130 + 70) = 0.3, which is not enough; the next row gives 61
        // / 201 = 0.303 and turns.
        QTest::newRow("saturation exactly 0.3") << QColor(70, 100, 130) << 0.36 << QColor(70, 100, 130);
        QTest::newRow("saturation just above 0.3") << QColor(70, 100, 131) << 0.36 << QColor(70, 131, 80);
        QTest::newRow("grey") << QColor(128, 128, 128) << 0.36 << QColor(128, 128, 128);
        QTest::newRow("red") << QColor(200, 60, 60) << 0.36 << QColor(200, 60, 60);
        // Saturated enough, but its hue of about 0.72 lies beyond the blue range.
        QTest::newRow("violet") << QColor(162, 122, 240) << 0.36 << QColor(162, 122, 240);
        // A fully transparent colour keeps its channels too, whereas the half transparent one
        // below turns and keeps alpha 128.
        QTest::newRow("transparent blue") << QColor(25, 102, 230, 0) << 0.36 << QColor(25, 102, 230, 0);
        QTest::newRow("half transparent blue") << QColor(25, 102, 230, 128) << 0.36 << QColor(25, 230, 58, 128);
    }
    void recolour()
    {
        QFETCH(QColor, colour);
        QFETCH(double, hue);
        QFETCH(QColor, expected);
        QCOMPARE(Recolour(colour, hue).rgba(), expected.rgba());
    }

    void accentHue()
    {
        QCOMPARE(AccentHue(skDark), std::optional<double>(0.36));
        QCOMPARE(AccentHue(skDarkOrange), std::optional<double>(0.078));
        // An empty optional means that the skin turns no colours.
        QVERIFY(!AccentHue(skDarkBlue));
        QVERIFY(!AccentHue(skLight));
    }

    // Sizes up to 12 stay; larger ones shrink to three quarters, with halves going to the even
    // number: 14 gives 10.5 and so 10, 18 gives 13.5 and so 14. A 13 therefore ends up below an
    // untouched 12.
    void compactFontSize_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("10 stays") << 10 << 10;
        QTest::newRow("12 stays") << 12 << 12;
        QTest::newRow("13") << 13 << 10;
        QTest::newRow("14, half to even") << 14 << 10;
        QTest::newRow("16") << 16 << 12;
        QTest::newRow("18, half to even") << 18 << 14;
        QTest::newRow("22, half to even") << 22 << 16;
        QTest::newRow("20") << 20 << 15;
    }
    void compactFontSize()
    {
        QFETCH(int, size);
        QFETCH(int, expected);
        QCOMPARE(CompactFontSize(size), expected);
        TSkinTheme theme;
        // The second entry has no class name and a size that stays, which shows that each entry is
        // compacted by its own size and that names and order are kept.
        theme.Fonts = {{"QLabel", size}, {{}, 12}};
        CompactTheme(theme);
        // The parentheses keep the commas of the braced list from splitting the macro's arguments.
        QCOMPARE(theme.Fonts, (QList<TSkinFont>{{"QLabel", expected}, {{}, 12}}));
    }

    // skDarkBlue keeps every colour of the dark theme; skDark and skDarkOrange turn the blue
    // accents only, and the fonts of all three are compacted.
    void adaptTheme_data()
    {
        QTest::addColumn<TAppSkin>("skin");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("dark blue") << skDarkBlue << QColor(0, 120, 215);
        QTest::newRow("dark green") << skDark << QColor(0, 215, 34);
        QTest::newRow("dark orange") << skDarkOrange << QColor(215, 101, 0);
    }
    void adaptTheme()
    {
        QFETCH(TAppSkin, skin);
        QFETCH(QColor, highlight);
        const TSkinTheme base = DarkTheme();
        QCOMPARE(base.Palette.color(QPalette::Active, QPalette::Highlight), QColor(0, 120, 215));
        const TSkinTheme adapted = AdaptTheme(base, skin);
        QCOMPARE(adapted.Palette.color(QPalette::Active, QPalette::Highlight), highlight);
        QCOMPARE(adapted.Palette.color(QPalette::Inactive, QPalette::Highlight), highlight);
        // Counts the colours that differ, so that a recolouring that does nothing cannot pass
        // merely because the checks in the loop were never reached.
        int changed = 0;
        for (int g = 0; g < QPalette::NColorGroups; ++g)
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const QColor before = base.Palette.color(QPalette::ColorGroup(g), QPalette::ColorRole(r));
                const QColor after = adapted.Palette.color(QPalette::ColorGroup(g), QPalette::ColorRole(r));
                if (before == after)
                    continue;
                ++changed;
                // A failed QVERIFY leaves the slot, so the blue skin, which has no accent hue,
                // never reaches the dereference of AccentHue below.
                QVERIFY(skin != skDarkBlue);
                QVERIFY(before.hslSaturationF() > 0.3);
                QCOMPARE(after.alpha(), before.alpha());
                // Channels are rounded to whole numbers, so the hue is met only nearly: QColor(0,
                // 215, 34) has 0.3597 instead of 0.36.
                QVERIFY(qAbs(after.hslHueF() - *AccentHue(skin)) < 0.01);
            }
        QCOMPARE(changed > 0, skin != skDarkBlue);
        for (QPalette::ColorRole grey : {QPalette::Window, QPalette::Base, QPalette::Text, QPalette::Button})
            QCOMPARE(adapted.Palette.color(QPalette::Active, grey), base.Palette.color(QPalette::Active, grey));
        QCOMPARE(adapted.Palette.color(QPalette::Active, QPalette::LinkVisited),
                 base.Palette.color(QPalette::Active, QPalette::LinkVisited));
        for (const TSkinFont &font : adapted.Fonts)
            QVERIFY2(font.PixelSize <= 12, font.ClassName.constData());
    }

    // Outer white space and letter case do not matter; any text that is not a stored name gives
    // skLight, including the captions shown to the user.
    void skinFromName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TAppSkin>("skin");
        QTest::newRow("blanks and case") << u" dunkel-blau "_s << skDarkBlue;
        QTest::newRow("capitals") << u"DUNKEL-ORANGE"_s << skDarkOrange;
        QTest::newRow("exact") << u"Dunkel"_s << skDark;
        QTest::newRow("tab and line feed") << u"\tDunkel\n"_s << skDark;
        QTest::newRow("light") << u"hell"_s << skLight;
        QTest::newRow("English") << u"Dark"_s << skLight;
        QTest::newRow("empty") << u""_s << skLight;
        QTest::newRow("blank inside") << u"Dunkel Blau"_s << skLight;
        // U+212A lowers to a plain k under Unicode case rules, so a comparison that folds case
        // that way would wrongly take this text for "Dunkel".
        QTest::newRow("Kelvin sign is no k") << u"Dun\u212Ael"_s << skLight;
        QTest::newRow("display name") << u"Dunkel – grüne Akzente"_s << skLight;
    }
    void skinFromName()
    {
        QFETCH(QString, text);
        QFETCH(TAppSkin, skin);
        QCOMPARE(SkinFromName(text), skin);
    }

    void names_data()
    {
        QTest::addColumn<TAppSkin>("skin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("menu");
#ifdef Q_OS_WIN
        QTest::newRow("light") << skLight << u"Hell"_s << u"Hell (Windows)"_s << u"&Hell"_s;
#else
        QTest::newRow("light") << skLight << u"Hell"_s << u"Hell"_s << u"&Hell"_s;
#endif
        QTest::newRow("dark") << skDark << u"Dunkel"_s << u"Dunkel – grüne Akzente"_s << u"Dunkel – &grüne Akzente"_s;
        QTest::newRow("blue") << skDarkBlue << u"Dunkel-Blau"_s << u"Dunkel – blaue Akzente"_s << u"Dunkel – &blaue Akzente"_s;
        QTest::newRow("orange") << skDarkOrange << u"Dunkel-Orange"_s << u"Dunkel – orange Akzente"_s
                                << u"Dunkel – &orange Akzente"_s;
    }
    void names()
    {
        QFETCH(TAppSkin, skin);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, menu);
        QCOMPARE(SkinName(skin), name);
        QCOMPARE(SkinCaption(skin), caption);
        QCOMPARE(SkinMenuCaption(skin), menu);
        // The stored name must lead back to the same skin, or a saved choice would be lost on
        // loading.
        QCOMPARE(SkinFromName(name), skin);
    }

    void applySkin_data()
    {
        QTest::addColumn<TAppSkin>("skin");
        QTest::addColumn<QColor>("highlight"); // the accent before the selection is made readable; invalid: Fusion's light palette
        QTest::newRow("dark") << skDark << QColor(0, 215, 34);
        QTest::newRow("dark orange") << skDarkOrange << QColor(215, 101, 0);
        QTest::newRow("dark blue") << skDarkBlue << QColor(0, 120, 215);
        QTest::newRow("light") << skLight << QColor();
    }
    void applySkin()
    {
        QFETCH(TAppSkin, skin);
        QFETCH(QColor, highlight);
        // Without this, the checks could pass on state left by the row before. It also gives the
        // light row dark fonts and colours that have to be taken back.
        ApplySkin(skin == skLight ? skDark : skLight); // start from the other kind of skin
        ApplySkin(skin);
        const bool dark = skin != skLight;
        QCOMPARE(CurrentSkin(), skin);
        QCOMPARE(IsDarkSkin(), dark);
        QCOMPARE(TextColor().rgba(), dark ? 0xFFEDEDEDu : 0xFF202020u);
        QCOMPARE(HintTextColor().rgba(), dark ? 0xFF9A9A9Au : 0xFF707070u);
        // Fusion, under the proxy that draws visible check box frames.
        const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        // The cast gives null when the application style is not a proxy, so this check has to
        // precede the use of baseStyle.
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), u"fusion"_s);

        QWidget widget; // a window built after the skin takes it on
        const QPalette light = FusionLightPalette();
        // The selection keeps the accent's hue; its lightness moves only as far as readable
        // selected text (4.5:1) and a selected row apart from every plain or tinted row (3:1) need.
        const QColor accent = dark ? highlight : light.color(QPalette::Highlight);
        const QColor selected = QApplication::palette().color(QPalette::Highlight);
        const QColor selectedText = QApplication::palette().color(QPalette::HighlightedText);
        QVERIFY(ContrastRatio(selected, selectedText) >= MinTextContrast);
        for (const QColor &row : RowBackgrounds(QApplication::palette().color(QPalette::Base)))
            QVERIFY2(ContrastRatio(selected, row) >= MinControlContrast, qPrintable(row.name()));
        // The tolerance covers channel rounding. The plain difference works because these accents
        // lie away from hue 0, where the scale wraps.
        QVERIFY(std::abs(selected.hslHueF() - accent.hslHueF()) < 0.02);
        // Nearest: one step (0.01) closer to the accent's lightness would break a rule.
        float h = 0, s = 0, l = 0, a = 0;
        selected.toHsl().getHslF(&h, &s, &l, &a);
        float accentL = accent.toHsl().lightnessF();
        // Slightly more than one step, so that rounding cannot hide the move: with l = 0.40 and an
        // accent at 0.50 the trial lightness is 0.411.
        const float closer = l + (accentL > l ? 0.011f : -0.011f);
        // When the accent is within one step there is no nearer colour to try; the trial would
        // pass beyond the accent.
        if (std::abs(accentL - l) > 0.011f) {
            const QColor nearer = QColor::fromHslF(h, s, closer, a).toRgb();
            bool fits = ContrastRatio(nearer, selectedText) >= MinTextContrast;
            for (const QColor &row : RowBackgrounds(QApplication::palette().color(QPalette::Base)))
                fits = fits && ContrastRatio(nearer, row) >= MinControlContrast;
            // At least one contrast rule has to fail for the nearer colour, otherwise the
            // selection was moved further from the accent than needed.
            QVERIFY(!fits);
        }
        if (dark) {
            QCOMPARE(widget.palette().color(QPalette::Window), QColor(0x2D, 0x2D, 0x30));
            QCOMPARE(QApplication::font().pixelSize(), 12);
            QCOMPARE(QApplication::font("QHeaderView").pixelSize(), 12);
        } else {
            QCOMPARE(widget.palette().color(QPalette::Window), light.color(QPalette::Window));
            QCOMPARE(QApplication::font(), FBaseFont);
            // Fonts set for a widget class are kept apart from the default font, so going back to
            // light has to clear them as well.
            QCOMPARE(QApplication::font("QHeaderView"), FBaseFont);
        }
    }

    void fallbackToLight_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("theme missing") << false;
        QTest::newRow("theme fails") << true;
    }
    void fallbackToLight()
    {
        QFETCH(bool, throws);
        // Starting from a dark skin other than the requested one tells the fallback apart from
        // both keeping the old skin and reporting the requested one.
        ApplySkin(skDarkOrange);
        QCOMPARE(CurrentSkin(), skDarkOrange);
        // The theme source either returns nothing or throws; in both cases ApplySkin has to end
        // normally, as an escaping exception would fail the slot.
        ApplySkin(skDark, [throws]() -> std::optional<TSkinTheme> {
            if (throws)
                throw std::runtime_error("damaged theme");
            return std::nullopt;
        });
        QCOMPARE(CurrentSkin(), skLight);
        QVERIFY(!IsDarkSkin());
        QCOMPARE(QApplication::palette().color(QPalette::Window), FusionLightPalette().color(QPalette::Window));
        QCOMPARE(QApplication::font(), FBaseFont);
        QCOMPARE(SkinName(CurrentSkin()), u"Hell"_s); // what the next save stores
    }
};

// Only a factory is stored during static initialisation; the test object is created when that
// factory is called. The macro brings its own semicolon.
TALMERO_TEST(TestAppSkin)
#include "tst_appskin.moc"
