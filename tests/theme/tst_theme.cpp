/*
 * Checks the theme's colours, contrast, gradients, shadows, blur and window-size rules against
 * literal values or against a second calculation made here. Slots ending in _data fill a table and
 * the slot of the same name runs once per row, reading the columns back by name with QFETCH.
 * Brightness is state shared by the whole process, so tests that need a given one hold a
 * BrightnessScope, which leaves light behind for the next slot. Qt Test runs the slots in the
 * order they are declared, and the first one depends on that.
 */
#include <QtTest>

#include "theme/pos_theme.h"
#include "widgets/pos_shadow_item.h"

#include <cmath>

// addColumn and QFETCH carry values in Qt's meta-type system, so the enum has to be known there
// before a table can have a PosBrightness column.
Q_DECLARE_METATYPE(PosBrightness)

namespace {
// fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb makes the colour
// opaque. The 0x80FF6200 row in fillFor_data relies on that byte.
QColor rgba(QRgb v) { return QColor::fromRgba(v); }

// The box blur written plainly: each pixel the mean of the 2r+1 pixels around
// it along a row, then along a column, pixels outside counting as 0.
void referenceBoxPass(QImage &image, int r)
{
    // Works on raw bytes, four to a pixel, so the image must have a 32-bit format. With r = 0 the
    // window is one pixel and nothing changes. With r = 1, a row of one channel holding 30, 60, 90
    // becomes 30, 60, 50: the ends divide by 3 as well, though one neighbour is missing.
    const int w = image.width();
    const int h = image.height();
    const int window = 2 * r + 1;
    for (int direction = 0; direction < 2; ++direction) {
        // A fresh copy for each direction: sums must read values this direction has not yet
        // overwritten, while the column pass must start from the finished row pass.
        const QImage source = image.copy();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The four channels are averaged alike, so their byte order does not matter.
                // Averaging them independently is right for premultiplied colour, where
                // transparent pixels carry no colour of their own.
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int sx = direction == 0 ? x + k : x;
                        const int sy = direction == 0 ? y : y + k;
                        if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                            sum += source.constScanLine(sy)[sx * 4 + c];
                    }
                    // Integer division drops the fraction in each direction. The test compares
                    // images exactly, so rounding here, or dividing only once after both
                    // directions, would change the expected bytes. The sum is at most 255 *
                    // window, so the result fits a byte.
                    image.scanLine(y)[x * 4 + c] = static_cast<uchar>(sum / window);
                }
            }
        }
    }
}

// Holds a brightness for one block. A failing QCOMPARE or QVERIFY returns from the test function,
// and the destructor still runs then, so a failure does not leak dark into later slots.
struct BrightnessScope
{
    explicit BrightnessScope(PosBrightness b) { PosTheme::setBrightness(b); }
    // Goes back to light, not to the brightness found at construction, so an inner scope would end
    // an outer dark one early. The tests here use scopes one after another, not nested.
    ~BrightnessScope() { PosTheme::setBrightness(PosBrightness::light); }
};
} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Must stay first: nothing has set the brightness yet.
    void paletteAnswersLightBeforeAnyBuild();
    // A _data slot and its test are tied by name alone; renaming one without the other leaves the
    // test without its rows.
    void palette_data();
    void palette();
    void brightnessChangeNotifiesQml();
    void statusColors_data();
    void statusColors();
    void onColor_data();
    void onColor();
    void fillFor_data();
    void fillFor();
    void readableOn_data();
    void readableOn();
    void textPairsMeetAA_data();
    void textPairsMeetAA();
    void accentSoftAndTintedChip();
    void modalHeaderGradient();
    void shadowsAndGradients();
    void shadowBlurMatchesPlainBoxBlur_data();
    void shadowBlurMatchesPlainBoxBlur();
    void buildGivesTheShellTheme();
    void breakpoints_data();
    void breakpoints();
    void headerPx_data();
    void headerPx();
};

// Run after other tests this would still pass, because a BrightnessScope ends on light, but it
// would no longer show what the theme answers before anyone sets it.
void TestTheme::paletteAnswersLightBeforeAnyBuild()
{
    QCOMPARE(PosTheme::brightness(), PosBrightness::light);
    QCOMPARE(PosTheme::canvas(), rgba(0xFFF8FAFC));
    QVERIFY(!PosTheme::isDark());
}

// The expected colours are matched by position, so a colour added here needs the same place in the
// list built in palette().
void TestTheme::palette_data()
{
    QTest::addColumn<PosBrightness>("brightness");
    QTest::addColumn<QList<QColor>>("expected"); // canvas, surface, surfaceMuted, ink, inkMuted, inkFaint, border
    QTest::newRow("light") << PosBrightness::light
                           << QList<QColor>{rgba(0xFFF8FAFC), rgba(0xFFFFFFFF), rgba(0xFFF1F5F9), rgba(0xFF0F172A),
                                            rgba(0xFF52627A), rgba(0xFF5F6F85), rgba(0xFFE2E8F0)};
    QTest::newRow("dark") << PosBrightness::dark
                          << QList<QColor>{rgba(0xFF0B1220), rgba(0xFF111827), rgba(0xFF1E293B), rgba(0xFFF8FAFC),
                                           rgba(0xFF94A3B8), rgba(0xFF8392A8), rgba(0xFF334155)};
}

// The pay accent is the same literal for both rows: 18 % toward black leaves 255 * 0.82 = 209
// (0xD1) of red and 98 * 0.82 = 80 (0x50) of green.
void TestTheme::palette()
{
    QFETCH(PosBrightness, brightness);
    QFETCH(QList<QColor>, expected);
    BrightnessScope scope(brightness);
    // Read after the scope is set, since these getters answer for the current brightness. The
    // order follows the comment on the expected column.
    const QList<QColor> actual{PosTheme::canvas(),  PosTheme::surface(),  PosTheme::surfaceMuted(), PosTheme::ink(),
                               PosTheme::inkMuted(), PosTheme::inkFaint(), PosTheme::border()};
    QCOMPARE(actual, expected);
    // 0xFFFF6200 blended 18 % toward black, in both themes.
    QCOMPARE(PosTheme::payAccent(), rgba(0xFFD15000));
}

// Starts from the light that earlier slots leave behind; only then is the first write a change.
// The count goes 1, 1, 2: a change, a repeat of the same value, a change back. The last step also
// restores light, as no scope is held here.
void TestTheme::brightnessChangeNotifiesQml()
{
    QSignalSpy spy(PosTheme::instance(), &PosTheme::changed);
    // Written by property name through the meta-object, the way a QML binding reaches it, and not
    // through the C++ setter used below.
    PosTheme::instance()->setProperty("dark", true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(PosTheme::instance()->property("canvas").value<QColor>(), rgba(0xFF0B1220));
    PosTheme::setBrightness(PosBrightness::dark); // same value: no signal
    QCOMPARE(spy.count(), 1);
    PosTheme::setBrightness(PosBrightness::light);
    QCOMPARE(spy.count(), 2);
}

// The names come in mixed case, and "PAID" and "Cancelled" still expect colours of their own. The
// fallback pair equals surfaceMuted and inkMuted of the same brightness in palette_data, for
// example 0xFF1E293B and 0xFF94A3B8 for "lost" in dark.
void TestTheme::statusColors_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<PosBrightness>("brightness");
    QTest::addColumn<QColor>("bg");
    QTest::addColumn<QColor>("fg");
    QTest::newRow("PAID light") << "PAID" << PosBrightness::light << rgba(0xFFDCFCE7) << rgba(0xFF166534);
    QTest::newRow("Cancelled light") << "Cancelled" << PosBrightness::light << rgba(0xFFFFE4E6) << rgba(0xFFBE123C);
    QTest::newRow("draft dark") << "draft" << PosBrightness::dark << rgba(0xFF422006) << rgba(0xFFFDE68A);
    QTest::newRow("preparing dark") << "preparing" << PosBrightness::dark << rgba(0xFF431407) << rgba(0xFFFDBA74);
    // Shares its background with the fallback pair in light; only the foreground 0xFF475569 tells
    // it from an unknown status.
    QTest::newRow("cleaning light") << "cleaning" << PosBrightness::light << rgba(0xFFF1F5F9) << rgba(0xFF475569);
    QTest::newRow("failed dark") << "failed" << PosBrightness::dark << rgba(0xFF4C0519) << rgba(0xFFFAA2B0);
    QTest::newRow("refunded light") << "refunded" << PosBrightness::light << rgba(0xFFF1F5F9) << rgba(0xFF52627A);
    QTest::newRow("empty light") << "" << PosBrightness::light << rgba(0xFFF1F5F9) << rgba(0xFF52627A);
    QTest::newRow("unknown dark") << "lost" << PosBrightness::dark << rgba(0xFF1E293B) << rgba(0xFF94A3B8);
    // Not trimmed: a padded name is unknown.
    QTest::newRow("padded") << " paid" << PosBrightness::light << rgba(0xFFF1F5F9) << rgba(0xFF52627A);
}

void TestTheme::statusColors()
{
    QFETCH(QString, status);
    QFETCH(PosBrightness, brightness);
    QFETCH(QColor, bg);
    QFETCH(QColor, fg);
    BrightnessScope scope(brightness);
    // Takes the status alone and answers for the current brightness, so the scope has to be in
    // place before this call.
    const PosStatusColors c = posStatusColors(status);
    QCOMPARE(c.bg, bg);
    QCOMPARE(c.fg, fg);
}

// Expected is whichever of white and slate 0xFF0F172A contrasts more with the background. By the
// WCAG formula the brand gives about 3.0:1 with white and 5.9:1 with slate.
void TestTheme::onColor_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    // The brand's mid-tone orange reads better under slate than under white.
    QTest::newRow("brand") << rgba(0xFFFF6200) << rgba(0xFF0F172A);
    // The opposite case to the brand: white reaches about 5.2:1 on this blue and slate only about
    // 3.5:1.
    QTest::newRow("blue") << rgba(0xFF2563EB) << QColor(Qt::white);
    QTest::newRow("white") << rgba(0xFFFFFFFF) << rgba(0xFF0F172A);
    QTest::newRow("amber") << rgba(0xFFFDE68A) << rgba(0xFF0F172A);
    QTest::newRow("black") << rgba(0xFF000000) << QColor(Qt::white);
}

void TestTheme::onColor()
{
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    QCOMPARE(posOnColor(background), expected);
}

// A fill is a background for white text. The blue already gives white about 5.2:1, above the 4.5:1
// that textPairsMeetAA asks, so it must come back untouched.
void TestTheme::fillFor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("expected");
    // Already dark enough: kept as it is.
    QTest::newRow("blue kept") << rgba(0xFF2563EB) << rgba(0xFF2563EB);
    // At 23 % toward slate the brand becomes roughly (200, 81, 10) and white reads on it at about
    // 4.53:1; at 22 % it would stay just under 4.5:1.
    QTest::newRow("brand deepened") << rgba(0xFFFF6200) << posBlend(rgba(0xFFFF6200), rgba(0xFF0F172A), 0.23);
    // The colour channels must equal those of the opaque brand row, with 0x80 put back as alpha:
    // transparency takes no part in how far the colour is deepened.
    QTest::newRow("alpha kept") << rgba(0x80FF6200) << QColor(posBlend(rgba(0xFFFF6200), rgba(0xFF0F172A), 0.23).red(),
                                                           posBlend(rgba(0xFFFF6200), rgba(0xFF0F172A), 0.23).green(),
                                                           posBlend(rgba(0xFFFF6200), rgba(0xFF0F172A), 0.23).blue(), 0x80);
}

void TestTheme::fillFor()
{
    QFETCH(QColor, color);
    QFETCH(QColor, expected);
    QCOMPARE(posFillFor(color), expected);
}

void TestTheme::readableOn_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("background");
    // The direction the colour has to move to become readable: true toward slate, false toward
    // white.
    QTest::addColumn<bool>("darker");
    QTest::newRow("brand on pastel pink") << PosTheme::brand() << rgba(0xFFF8D5E4) << true;
    // The brand already has about 5.9:1 on this surface, so readableOn() returns before it looks
    // at "darker"; the value has no effect in this row.
    QTest::newRow("brand on dark surface kept") << PosTheme::brand() << rgba(0xFF111827) << false;
    QTest::newRow("red on dark surface") << rgba(0xFFDC2626) << rgba(0xFF111827) << false;
    QTest::newRow("amber on white") << rgba(0xFFD97706) << rgba(0xFFFFFFFF) << true;
}

// Checks the result without repeating the search: it must read at 4.5:1, stay unchanged if the
// input already did, move in the expected direction, and be the smallest whole-percent blend that
// is enough.
void TestTheme::readableOn()
{
    QFETCH(QColor, color);
    QFETCH(QColor, background);
    QFETCH(bool, darker);
    const QColor c = posReadableOn(color, background);
    QVERIFY(posContrast(c, background) >= 4.5);
    // The least change that reads: one step less would not.
    if (posContrast(color, background) >= 4.5) {
        QCOMPARE(c, color);
        return;
    }
    QCOMPARE(posRelativeLuminance(c) < posRelativeLuminance(color), darker);
    const QColor toward = darker ? rgba(0xFF0F172A) : QColor(Qt::white);
    for (int step = 0; step <= 100; ++step) {
        // Takes the first percentage that gives c, so neighbouring steps that round to the same
        // colour cannot spoil the check of the step before. Step 0 cannot match: it is the input
        // itself, which fails 4.5:1 here while c passes, so step - 1 does not go below 0.
        if (posBlend(color, toward, step / 100.0) == c) {
            QVERIFY(posContrast(posBlend(color, toward, (step - 1) / 100.0), background) < 4.5);
            return;
        }
    }
    // Reached when c passes the contrast check but is no whole-percent blend in the expected
    // direction.
    QFAIL("not a blend toward slate or white");
}

// Every text colour the theme hands out, on the surface it is made for,
// reads at WCAG AA: 4.5:1 (3:1 for icons and large text where noted).
void TestTheme::textPairsMeetAA_data()
{
    QTest::addColumn<QColor>("fg");
    QTest::addColumn<QColor>("bg");
    QTest::addColumn<double>("need");
    const QList<QColor> accents{PosTheme::brand(),    rgba(0xFF059669), rgba(0xFF16A34A), rgba(0xFFD97706),
                                rgba(0xFFDC2626),     rgba(0xFF2563EB), rgba(0xFF7C3AED), rgba(0xFFE11D48),
                                rgba(0xFF0EA5E9),     rgba(0xFFEAB308), rgba(0xFF0D9488), rgba(0xFF64748B)};
    // Contrast needs an opaque background, so a translucent colour is first laid over what is
    // below it. With an alpha of 0.12 the result is 12 % top and 88 % below; an opaque top
    // replaces the colour below entirely.
    const auto over = [](const QColor &top, const QColor &below) {
        return posBlend(below, QColor(top.red(), top.green(), top.blue()), top.alphaF());
    };
    // Colours are worked out here, while the scope is alive, and stored finished in the rows. That
    // is why textPairsMeetAA needs no scope of its own.
    for (PosBrightness b : {PosBrightness::light, PosBrightness::dark}) {
        BrightnessScope scope(b);
        const char *mode = b == PosBrightness::dark ? "dark" : "light";
        // Puts the brightness in front of the name, so the same pair in light and dark stays two
        // distinct rows in the test output. Normal text needs 4.5:1 unless the caller passes
        // another limit.
        const auto row = [&](const QString &name, const QColor &fg, const QColor &bg, double need = 4.5) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(mode), name))) << fg << bg << need;
        };
        const QList<std::pair<const char *, QColor>> surfaces{
            {"canvas", PosTheme::canvas()}, {"surface", PosTheme::surface()}, {"surfaceMuted", PosTheme::surfaceMuted()}};
        const QList<std::pair<const char *, QColor>> inks{{"ink", PosTheme::ink()},
                                                          {"inkMuted", PosTheme::inkMuted()},
                                                          {"inkFaint", PosTheme::inkFaint()},
                                                          {"primaryInk", PosTheme::primaryInk()}};
        // Four inks on three surfaces give twelve rows for each brightness.
        for (const auto &[inkName, ink] : inks)
            for (const auto &[surfaceName, surface] : surfaces)
                row(QStringLiteral("%1 on %2").arg(QLatin1String(inkName), QLatin1String(surfaceName)), ink, surface);
        const PosThemeData t = PosTheme::build(b);
        row(QStringLiteral("bodySmall on surface"), t.bodySmall.color, t.surface);
        row(QStringLiteral("onPrimaryContainer"), t.onPrimaryContainer, t.primaryContainer);
        row(QStringLiteral("error on surface"), t.error, t.surface);
        row(QStringLiteral("snack bar"), t.snackBarText, t.snackBarBackground);
        row(QStringLiteral("disabled button"), Qt::white, PosTheme::buttonDisabled());
        // A disabled button stays darker than the dark window's faint ink, not a light box.
        if (b == PosBrightness::dark)
            row(QStringLiteral("disabled button under the faint ink"), PosTheme::inkFaint(), PosTheme::buttonDisabled(), 1.3);
        for (const char *status : {"pending", "preparing", "ready", "cancelled", "abandoned", "refunded"}) {
            const PosStatusColors c = posStatusColors(QLatin1String(status));
            row(QStringLiteral("status %1").arg(QLatin1String(status)), c.fg, c.bg);
        }
        for (const QColor &accent : accents) {
            // The accent's "#rrggbb" form goes into the row names, so a failing row says which
            // accent caused it.
            const QString hex = accent.name();
            const PosAccentSoft soft = posAccentSoft(accent);
            row(QStringLiteral("soft %1").arg(hex), soft.foreground, soft.background);
            for (const auto &[surfaceName, surface] : surfaces)
                row(QStringLiteral("ink of %1 on %2").arg(hex, QLatin1String(surfaceName)),
                    posInkFor(accent, b == PosBrightness::dark), surface);
            // The ink is chosen without knowing its background, so it has to read on the accent's
            // own soft tint as well as on the plain surfaces above.
            row(QStringLiteral("ink of %1 on its soft tint").arg(hex), posInkFor(accent, b == PosBrightness::dark),
                soft.background);
            if (accent == PosTheme::brand()) {
                // Strips and selected rows on the brand's soft colour keep the usual inks.
                row(QStringLiteral("inkMuted on soft brand"), PosTheme::inkMuted(), soft.background);
                row(QStringLiteral("primaryInk on soft brand"), PosTheme::primaryInk(), soft.background);
            }
            const PosTintedChip chip = posTintedChip(accent, false);
            // An unselected chip has a translucent background in light, so what counts is its
            // colour once laid over the surface. In dark the background is already opaque and
            // passes through unchanged.
            row(QStringLiteral("chip %1").arg(hex), chip.foreground, over(chip.background, PosTheme::surface()));
            const PosTintedChip selected = posTintedChip(accent, true);
            row(QStringLiteral("selected chip %1").arg(hex), selected.foreground, selected.background);
            // White is tested on each colour stop, since a label can lie over any part of the
            // gradient and a single pale stop would be enough to spoil it.
            const QList<std::pair<const char *, PosGradient>> fills{{"cta", PosTheme::ctaGradient(accent)},
                                                                    {"brand", PosTheme::brandGradient(accent)}};
            for (const auto &[fillName, g] : fills)
                for (qsizetype i = 0; i < g.colors.size(); ++i)
                    row(QStringLiteral("%1 %2 stop %3").arg(QLatin1String(fillName), hex).arg(i), Qt::white, g.colors[i]);
        }
        for (PosModalHeaderTone tone : {PosModalHeaderTone::accent, PosModalHeaderTone::success, PosModalHeaderTone::danger}) {
            // Called without an accent, so the accent tone is measured with its default colour.
            const PosGradient header = PosTheme::modalHeaderGradient(tone);
            for (qsizetype i = 0; i < header.colors.size(); ++i)
                row(QStringLiteral("modal header %1 stop %2").arg(int(tone)).arg(i), Qt::white, header.colors[i]);
        }
    }
}

void TestTheme::textPairsMeetAA()
{
    QFETCH(QColor, fg);
    QFETCH(QColor, bg);
    QFETCH(double, need);
    const double ratio = posContrast(fg, bg);
    // The message rounds to two decimals but the check does not: a ratio of 4.496 fails and is
    // printed as 4.50:1.
    QVERIFY2(ratio >= need, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fg.name(), bg.name()).arg(ratio, 0, 'f', 2)));
}

// Light and dark use different recipes. Light tints white by 12 % and darkens the text; dark tints
// the dark surface by 20 % and lightens the text toward white.
void TestTheme::accentSoftAndTintedChip()
{
    const QColor blue = rgba(0xFF2563EB);
    {
        BrightnessScope scope(PosBrightness::light);
        const PosAccentSoft soft = posAccentSoft(blue);
        // For this blue the tint is about (229, 236, 253): red, for instance, is 255 - 0.12 * (255
        // - 37).
        QCOMPARE(soft.background, posBlend(Qt::white, blue, 0.12));
        QCOMPARE(soft.foreground, posBlend(blue, rgba(0xFF0F172A), 0.35));
        const PosTintedChip chip = posTintedChip(blue, false);
        // alpha() answers on a 0 to 255 scale: 0.12 * 255 = 30.6 gives 31, and 0.35 * 255 = 89.25
        // gives 89.
        QCOMPARE(chip.background.alpha(), 31); // 12 %
        QCOMPARE(chip.border.alpha(), 89);     // 35 %
        QCOMPARE(chip.foreground, soft.foreground);
        // A selected chip is filled with the accent itself, and its text follows the onColor rule:
        // slate on this amber, as in onColor_data.
        const PosTintedChip selected = posTintedChip(rgba(0xFFFDE68A), true);
        QCOMPARE(selected.background, rgba(0xFFFDE68A));
        QCOMPARE(selected.foreground, rgba(0xFF0F172A));
    }
    {
        BrightnessScope scope(PosBrightness::dark);
        const PosAccentSoft soft = posAccentSoft(blue);
        QCOMPARE(soft.background, posBlend(rgba(0xFF111827), blue, 0.2));
        QCOMPARE(soft.foreground, posBlend(blue, Qt::white, 0.62));
        // In dark the chip takes the opaque soft background, and its border comes from the soft
        // foreground instead of the accent.
        const PosTintedChip chip = posTintedChip(blue, false);
        QCOMPARE(chip.background, soft.background);
        QCOMPARE(chip.border, posWithAlpha(soft.foreground, 0.38));
        QCOMPARE(chip.foreground, soft.foreground);
    }
}

// In light the accent tone follows the colour passed in; in dark it does not, and the same green
// must give the fixed blue pair. The success and danger gradients checked here are fixed pairs
// too.
void TestTheme::modalHeaderGradient()
{
    const QColor green = rgba(0xFF059669);
    {
        BrightnessScope scope(PosBrightness::light);
        const PosGradient g = PosTheme::modalHeaderGradient(PosModalHeaderTone::accent, green);
        const QColor deep = posFillFor(green);
        // The second stop is blended from the deepened fill, not from the green passed in;
        // starting from the raw accent would give a lighter end.
        QCOMPARE(g.colors, (QList<QColor>{deep, posBlend(deep, rgba(0xFF0F172A), 0.22)}));
        QVERIFY(g.diagonal);
        // With no arguments the header uses the accent tone and the brand colour.
        QCOMPARE(PosTheme::modalHeaderGradient().colors.first(), posFillFor(rgba(0xFFFF6200)));
        QCOMPARE(PosTheme::modalHeaderIconColor(), rgba(0xFFFF6200));
        QCOMPARE(PosTheme::modalHeaderGradient(PosModalHeaderTone::danger).colors,
                 (QList<QColor>{rgba(0xFFE11D48), rgba(0xFFBE123C)}));
    }
    {
        BrightnessScope scope(PosBrightness::dark);
        QCOMPARE(PosTheme::modalHeaderGradient(PosModalHeaderTone::accent, green).colors,
                 (QList<QColor>{rgba(0xFF1E3A8A), rgba(0xFF1D4ED8)}));
        QCOMPARE(PosTheme::modalHeaderGradient(PosModalHeaderTone::success).colors,
                 (QList<QColor>{rgba(0xFF064E3B), rgba(0xFF047857)}));
        QCOMPARE(PosTheme::modalHeaderIconColor(), PosTheme::payAccent());
        QCOMPARE(PosTheme::modalHeaderIconColor(PosModalHeaderTone::danger), rgba(0xFFBE123C));
    }
}

// Shadows are compared as whole structs, so a changed offset fails as surely as a changed colour.
// Expected gradient colours are rebuilt from posFillFor and posBlend, which have tests of their
// own above.
void TestTheme::shadowsAndGradients()
{
    const QColor brand = PosTheme::brand();
    {
        BrightnessScope scope(PosBrightness::light);
        const QList<PosShadow> card = PosTheme::cardShadow();
        QCOMPARE(card.size(), 2);
        QCOMPARE(card[0], (PosShadow{0, 6, 16, posWithAlpha(Qt::black, 0.05)}));
        QCOMPARE(card[1], (PosShadow{0, 1, 4, posWithAlpha(Qt::black, 0.03)}));
        // Passing an accent swaps the faint black of the first shadow, 0.05, for the accent at
        // 0.12.
        QCOMPARE(PosTheme::cardShadow(brand)[0].color, posWithAlpha(brand, 0.12));
        const PosGradient cta = PosTheme::ctaGradient(brand);
        const QColor base = posFillFor(brand);
        // All three stops start from the readable fill: 0, 8 and 18 % toward slate, so the button
        // only gets darker along the gradient.
        QCOMPARE(cta.colors, (QList<QColor>{base, posBlend(base, rgba(0xFF0F172A), 0.08),
                                            posBlend(base, rgba(0xFF0F172A), 0.18)}));
        const PosGradient soft = PosTheme::softCanvasGradient(brand);
        QCOMPARE(soft.stops, (QList<qreal>{0, 0.45, 1}));
        QVERIFY(!soft.diagonal);
        QCOMPARE(soft.colors[0], posBlend(rgba(0xFFF8FAFC), brand, 0.06));
    }
    {
        BrightnessScope scope(PosBrightness::dark);
        QCOMPARE(PosTheme::buttonShadow(brand)[0], (PosShadow{0, 8, 18, posWithAlpha(brand, 0.40)}));
        QCOMPARE(PosTheme::brandGradient(brand).colors.last(), posBlend(posFillFor(brand), rgba(0xFF0F172A), 0.1));
    }
}

// The sizes are odd and unequal so that mixed-up width and height would show. In the
// one-pixel-high row the column pass finds only empty pixels above and below, so it divides each
// value by the full window.
void TestTheme::shadowBlurMatchesPlainBoxBlur_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("blur");
    QTest::newRow("card") << QSize(41, 29) << 16.0;
    QTest::newRow("window wider than the image") << QSize(7, 5) << 18.0;
    QTest::newRow("one pixel high") << QSize(23, 1) << 4.0;
    QTest::newRow("too small to blur") << QSize(9, 9) << 0.5;
}

// Three box passes whose sizes approximate the gaussian, as the shadow paints.
void TestTheme::shadowBlurMatchesPlainBoxBlur()
{
    QFETCH(QSize, size);
    QFETCH(double, blur);
    // Four bytes to a pixel, as referenceBoxPass needs, and premultiplied so that channels can be
    // averaged separately.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A fixed pattern in which the four channels vary differently, so that swapped channels or
    // axes change the result. setPixel stores the value as given in this format, hence the
    // explicit qPremultiply.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 37 + y * 11) % 256, (x * y) % 256, 255 - x % 256, (x + y * 7) % 256)));
    // Copied before the blur, because posBlurImage changes its image in place. For a sigma of 0.5
    // or less the copy stays as it is, and the blur must then leave the image alone.
    QImage expected = image.copy();
    const double sigma = posShadowSigma(blur);
    if (sigma > 0.5) {
        // The sizes of the three boxes for this sigma, as a box-blur gaussian takes them.
        const double wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
        // Rounded down to an odd width, since only an odd box has a centre pixel. For a sigma of
        // 4, wIdeal is the root of 65, about 8.06, so wl goes from 8 to 7.
        int wl = static_cast<int>(std::floor(wIdeal));
        if (wl % 2 == 0)
            --wl;
        // How many of the three boxes take the smaller width; the rest are two wider. For a sigma
        // of 4 this is -48 / -32 = 1.5, rounded to 2, so the widths are 7, 7 and 9 and the radii
        // 3, 3 and 4.
        const int m = static_cast<int>(std::lround((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4)));
        for (int i = 0; i < 3; ++i)
            referenceBoxPass(expected, ((i < m ? wl : wl + 2) - 1) / 2);
    }
    posBlurImage(image, sigma);
    // An exact match, byte for byte: the tested blur has to drop fractions at the same points as
    // the plain one.
    QCOMPARE(image, expected);
}

// The dark background, dialog and input colours are the canvas, surface and surfaceMuted of
// palette_data, and so are the light ones; a palette change has to be made in both places.
void TestTheme::buildGivesTheShellTheme()
{
    // build reads its argument, not the current brightness.
    BrightnessScope scope(PosBrightness::light);
    const PosThemeData dark = PosTheme::build(PosBrightness::dark);
    QCOMPARE(dark.scaffoldBackground, rgba(0xFF0B1220));
    QCOMPARE(dark.dialogBackground, rgba(0xFF111827));
    QCOMPARE(dark.inputFill, rgba(0xFF1E293B));
    QCOMPARE(dark.snackBarBackground, rgba(0xFF1E293B));
    QCOMPARE(dark.bodyMedium.color, rgba(0xFF94A3B8));
    const PosThemeData light = PosTheme::build(PosBrightness::light);
    QCOMPARE(light.scaffoldBackground, rgba(0xFFF8FAFC));
    QCOMPARE(light.dialogBackground, rgba(0xFFFFFFFF));
    QCOMPARE(light.inputFill, rgba(0xFFF1F5F9));
    QCOMPARE(light.primary, rgba(0xFFFF6200));
    QCOMPARE(light.secondary, PosTheme::payAccent());
    QCOMPARE(light.displaySmall.weight, 800);
    QCOMPARE(light.displaySmall.letterSpacing, -0.8);
    // An invalid QColor means that the style names no colour at all, which is different from black
    // or transparent.
    QVERIFY(!light.labelLarge.color.isValid());
}

// Rows sit on both sides of the limits: 699 and 700 wide for compact, 800 and 801 for handheld,
// 719 and 720 high for short. No row is both handheld and desktop, but 700x500, 801x1000 and
// 800x500 are neither, so callers cannot treat one as the negation of the other.
void TestTheme::breakpoints_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<bool>("handheld");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("shortWindow");
    QTest::addColumn<bool>("sidePanel");
    QTest::newRow("599x900") << QSizeF(599, 900) << true << false << true << false << false;
    QTest::newRow("700x1000") << QSizeF(700, 1000) << true << false << false << false << false;
    QTest::newRow("700x500") << QSizeF(700, 500) << false << false << false << true << false;
    QTest::newRow("800x1000") << QSizeF(800, 1000) << true << false << false << false << false;
    QTest::newRow("801x1000") << QSizeF(801, 1000) << false << false << false << false << false;
    QTest::newRow("1024x700") << QSizeF(1024, 700) << false << true << false << true << true;
    QTest::newRow("900x1200") << QSizeF(900, 1200) << false << true << false << false << false;
    // Together with 700x800 below, this shows that orientation counts: the same two lengths give
    // desktop when wide and handheld when tall.
    QTest::newRow("800x700") << QSizeF(800, 700) << false << true << false << true << false;
    QTest::newRow("800x500") << QSizeF(800, 500) << false << false << false << true << false;
    QTest::newRow("700x800") << QSizeF(700, 800) << true << false << false << false << false;
    QTest::newRow("768x1024 portrait tablet") << QSizeF(768, 1024) << true << false << false << false << false;
    QTest::newRow("1024x768 landscape tablet") << QSizeF(1024, 768) << false << true << false << false << true;
    QTest::newRow("699x720") << QSizeF(699, 720) << true << false << true << false << false;
    // One less than the next row in both directions: the window is short and has no side panel.
    // The 1024x700 row has a panel at a lower height, so it is the width that denies it here.
    QTest::newRow("959x719") << QSizeF(959, 719) << false << true << false << true << false;
    QTest::newRow("960x720") << QSizeF(960, 720) << false << true << false << false << true;
}

void TestTheme::breakpoints()
{
    QFETCH(QSizeF, window);
    QFETCH(bool, handheld);
    QFETCH(bool, desktop);
    QFETCH(bool, compact);
    QFETCH(bool, shortWindow);
    QFETCH(bool, sidePanel);
    QCOMPARE(usePosHandheldLayout(window), handheld);
    QCOMPARE(usePosDesktopLayout(window), desktop);
    QCOMPARE(PosTheme::isCompact(window), compact);
    QCOMPARE(PosTheme::isShort(window), shortWindow);
    QCOMPARE(preferPosSidePanel(window), sidePanel);
}

// The values fit a factor of 1.02 rounded to one decimal: 56 gives 57.12 and so 57.1, 12.5 gives
// 12.75 and so 12.8.
void TestTheme::headerPx_data()
{
    QTest::addColumn<double>("px");
    QTest::addColumn<double>("expected");
    QTest::newRow("56") << 56.0 << 57.1;
    QTest::newRow("12.5") << 12.5 << 12.8;
    QTest::newRow("18") << 18.0 << 18.4;
    QTest::newRow("0") << 0.0 << 0.0;
}

void TestTheme::headerPx()
{
    QFETCH(double, px);
    QFETCH(double, expected);
    // QCOMPARE allows doubles only a tiny relative difference, so an unrounded 57.12 would fail
    // against 57.1.
    QCOMPARE(PosTheme::headerPx(px), expected);
}

// Runs with a QCoreApplication and no window system; QColor and QImage work without one.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
