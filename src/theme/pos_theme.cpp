/*
 * Computes the colours, gradients, shadows, text styles and window-size answers of the user
 * interface from one brand colour and two constant palettes. A single file-level brightness
 * selects the palette; setBrightness() changes it and then emits changed(), on which QML bindings
 * read their values again. The free functions do the colour arithmetic, largely by mixing a colour
 * step by step toward slate or white until its contrast ratio is high enough. The static PosTheme
 * functions build on them, and the invokable methods at the end pass the same results to QML as
 * values, maps and lists.
 */
#include "theme/pos_theme.h"
#include "theme/pos_theme_controls.h"

#include <algorithm>
#include <cmath>

namespace {

// Shared by the whole process and read on nearly every colour lookup. Change it only through
// PosTheme::setBrightness(): a direct write would emit no changed(), and bindings would keep the
// old colours.
PosBrightness currentBrightness = PosBrightness::light;

// The dark end of the contrast searches below, used in place of black. It is the same value as the
// light palette's ink.
constexpr QRgb slate900 = 0xFF0F172A;

// Initialised by position in the two constants below, so reordering the fields silently swaps
// colours.
struct Palette
{
    QRgb canvas;
    QRgb surface;
    QRgb surfaceMuted;
    QRgb ink;
    QRgb inkMuted;
    QRgb inkFaint;
    QRgb border;
};

// Every ink reads at 4.5:1 or more on every surface of its palette.
constexpr Palette lightPalette{0xFFF8FAFC, 0xFFFFFFFF, 0xFFF1F5F9, 0xFF0F172A,
                               0xFF52627A, 0xFF5F6F85, 0xFFE2E8F0};
constexpr Palette darkPalette{0xFF0B1220, 0xFF111827, 0xFF1E293B, 0xFFF8FAFC,
                              0xFF94A3B8, 0xFF8392A8, 0xFF334155};

// Returns a reference to a constant with static lifetime, so callers may keep it. Taking the
// brightness as an argument lets build() and posInkFor() answer for a theme that is not the
// current one.
const Palette &paletteFor(PosBrightness b)
{
    return b == PosBrightness::dark ? darkPalette : lightPalette;
}

const Palette &palette() { return paletteFor(currentBrightness); }

// Rounds to the nearest integer: from 0 to 255 at 0.5 gives 127.5, hence 128. The clamp matters
// when t lies outside 0 to 1, where the line runs past the channel's range.
int lerpChannel(int a, int b, double t)
{
    return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

// Undoes the sRGB transfer curve, which is linear near black and a power curve above that.
// Luminance must be summed from linear light; summing the raw channel values would give wrong
// contrast ratios.
double linearChannel(int c)
{
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

PosGradient gradient(QList<QColor> colors, QList<qreal> stops, bool diagonal)
{
    PosGradient g;
    g.colors = std::move(colors);
    g.stops = std::move(stops);
    g.diagonal = diagonal;
    return g;
}

// The match is exact and case-sensitive; unknown or empty text gets the accent tone instead of an
// error.
PosModalHeaderTone toneFromText(const QString &tone)
{
    if (tone == QLatin1String("success"))
        return PosModalHeaderTone::success;
    if (tone == QLatin1String("danger"))
        return PosModalHeaderTone::danger;
    return PosModalHeaderTone::accent;
}

PosTextStyle style(qreal size, int weight, qreal spacing, qreal lineHeight, const QColor &color)
{
    PosTextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    s.lineHeight = lineHeight;
    s.color = color;
    return s;
}

// Wraps each shadow in a QVariant; since PosShadow is a gadget, QML can then read dx, dy, blur and
// color from the list's elements.
QVariantList shadowList(const QList<PosShadow> &shadows)
{
    QVariantList out;
    for (const PosShadow &s : shadows)
        out << QVariant::fromValue(s);
    return out;
}

} // namespace

QVariantList PosGradient::colorList() const
{
    QVariantList out;
    for (const QColor &c : colors)
        out << c;
    return out;
}

QVariantList PosGradient::stopList() const
{
    QVariantList out;
    // Given stops count only when there is exactly one per colour; on a mismatch they are dropped
    // as a whole. Two empty lists also match and give an empty result.
    if (stops.size() == colors.size()) {
        for (qreal s : stops)
            out << s;
        return out;
    }
    // Evenly spaced when no stops were given.
    for (qsizetype i = 0; i < colors.size(); ++i)
        out << (colors.size() > 1 ? qreal(i) / qreal(colors.size() - 1) : 0.0);
    return out;
}

// Mixes the four channels separately in plain sRGB values, alpha included, so blending a
// translucent colour toward an opaque one also makes it more opaque. At t = 0 the result is from,
// at t = 1 it is to.
QColor posBlend(const QColor &from, const QColor &to, double t)
{
    const QRgb a = from.rgba();
    const QRgb b = to.rgba();
    return QColor(lerpChannel(qRed(a), qRed(b), t), lerpChannel(qGreen(a), qGreen(b), t),
                  lerpChannel(qBlue(a), qBlue(b), t), lerpChannel(qAlpha(a), qAlpha(b), t));
}

QColor posWithAlpha(const QColor &color, double opacity)
{
    QColor c = QColor::fromRgba(color.rgba());
    c.setAlpha(std::clamp(static_cast<int>(std::lround(255.0 * opacity)), 0, 255));
    return c;
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored: a translucent
// colour is measured as if it were opaque.
double posRelativeLuminance(const QColor &color)
{
    const QRgb c = color.rgba();
    return 0.2126 * linearChannel(qRed(c)) + 0.7152 * linearChannel(qGreen(c))
        + 0.0722 * linearChannel(qBlue(c));
}

// The order of the arguments does not matter, as the lighter colour always goes on top. White
// against black gives 1.05 / 0.05 = 21, and two equal colours give 1.
double posContrast(const QColor &a, const QColor &b)
{
    const double x = posRelativeLuminance(a);
    const double y = posRelativeLuminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Walks from the colour toward slate or white in steps of 1% and returns the first mix that
// reaches need. Step 0 is the colour itself, so one that already reads keeps its hue. The end
// point is whichever of the two contrasts more with the background, so when need is out of reach
// the fallback is still the better of them. The result is opaque, whatever alpha came in.
QColor posReadableOn(const QColor &color, const QColor &background, double need)
{
    const QColor slate = QColor::fromRgba(slate900);
    const QColor toward = posContrast(slate, background) >= posContrast(Qt::white, background) ? slate : QColor(Qt::white);
    for (int step = 0; step <= 100; ++step) {
        const QColor c = posBlend(color, toward, step / 100.0);
        if (posContrast(c, background) >= need)
            return QColor(c.red(), c.green(), c.blue());
    }
    return toward;
}

QColor posInkFor(const QColor &color, bool dark)
{
    // Reads at 4.5:1 on each of the palette's surfaces and on the colour's own soft tint.
    const Palette &p = paletteFor(dark ? PosBrightness::dark : PosBrightness::light);
    const QColor toward = dark ? QColor(Qt::white) : QColor::fromRgba(slate900);
    // The tint is taken once from the original colour and stays fixed while the ink moves, because
    // the ink is meant to sit on the unchanged tint. The brightness is passed on explicitly so
    // that the tint belongs to the same palette as p, even if the other theme is showing.
    const QColor tint = posAccentSoft(color, dark).background;
    for (int step = 0; step <= 100; ++step) {
        const QColor c = posBlend(color, toward, step / 100.0);
        if (posContrast(c, QColor::fromRgba(p.canvas)) >= 4.5 && posContrast(c, QColor::fromRgba(p.surface)) >= 4.5
            && posContrast(c, QColor::fromRgba(p.surfaceMuted)) >= 4.5 && posContrast(c, tint) >= 4.5)
            return QColor(c.red(), c.green(), c.blue());
    }
    return QColor::fromRgba(p.ink);
}

// The brand orange starts near 3:1 against white and needs roughly 23% slate to pass. A colour
// that passes at step 0 keeps its red, green and blue. Unlike posInkFor(), this keeps the alpha of
// the input, although the contrast test ignores it.
QColor posFillFor(const QColor &color)
{
    // The least darkening that lets a white label read at 4.5:1.
    for (int step = 0; step <= 100; ++step) {
        const QColor c = posBlend(color, QColor::fromRgba(slate900), step / 100.0);
        if (posContrast(Qt::white, c) >= 4.5)
            return QColor(c.red(), c.green(), c.blue(), color.alpha());
    }
    return QColor::fromRgba(slate900);
}

PosAccentSoft posAccentSoft(const QColor &accent)
{
    return posAccentSoft(accent, PosTheme::isDark());
}

// Depends on its arguments alone, unlike the overload above, which asks for the current
// brightness. In light, the background is 12% accent on white, so the brand's FF6200 gives FFECE0.
// The foreground starts at 35% slate and goes on in 1% steps until it reaches 4.5:1, ending at
// pure slate at the latest. The dark pair uses fixed mixes with no search.
PosAccentSoft posAccentSoft(const QColor &accent, bool dark)
{
    // Deep enough that the muted ink and the brand colour still read on it.
    if (dark)
        return {posBlend(QColor::fromRgba(darkPalette.surface), accent, 0.2),
                posBlend(accent, Qt::white, 0.62)};
    const QColor background = posBlend(Qt::white, accent, 0.12);
    // Light accents (amber, sky) need more than the usual darkening to read.
    QColor foreground = posBlend(accent, QColor::fromRgba(slate900), 0.35);
    for (int step = 36; step <= 100 && posContrast(foreground, background) < 4.5; ++step)
        foreground = posBlend(accent, QColor::fromRgba(slate900), step / 100.0);
    return {background, foreground};
}

// A selected chip is a solid fill whose label is chosen by contrast. Unselected, the dark chip
// takes the opaque soft background, while the light one is a 12% translucent fill that lets the
// surface show through. Over white that fill nearly equals the light soft background, which is the
// colour its label was tested against.
PosTintedChip posTintedChip(const QColor &color, bool selected)
{
    if (selected)
        return {color, color, posOnColor(color)};
    if (PosTheme::isDark()) {
        const PosAccentSoft soft = posAccentSoft(color);
        return {soft.background, posWithAlpha(soft.foreground, 0.38), soft.foreground};
    }
    return {posWithAlpha(color, 0.12), posWithAlpha(color, 0.35), posAccentSoft(color, false).foreground};
}

// For the brand orange, white reaches about 3:1 and slate about 5.9:1, so slate wins. Only the
// better of the two is promised, not a minimum ratio. A tie goes to white.
QColor posOnColor(const QColor &background)
{
    // Whichever of white and slate reads better: mid tones such as the
    // brand's orange take slate.
    const QColor slate = QColor::fromRgba(slate900);
    return posContrast(Qt::white, background) >= posContrast(slate, background) ? QColor(Qt::white) : slate;
}

PosStatusColors posStatusColors(const QString &status)
{
    struct Row
    {
        // Rows with fewer than four names are filled up with null pointers, which the loop below
        // must skip before comparing. A fifth name in a row needs a larger array.
        const char *names[4];
        QRgb lightBg, lightFg, darkBg, darkFg;
    };
    static const Row rows[] = {
        {{"pending", "draft", "confirmed"}, 0xFFFEF3C7, 0xFF92400E, 0xFF422006, 0xFFFDE68A},
        {{"preparing"}, 0xFFFFEDD5, 0xFF9A3412, 0xFF431407, 0xFFFDBA74},
        {{"ready", "completed", "delivered", "paid"}, 0xFFDCFCE7, 0xFF166534, 0xFF052E16, 0xFF86EFAC},
        {{"cancelled", "failed"}, 0xFFFFE4E6, 0xFFBE123C, 0xFF4C0519, 0xFFFAA2B0},
        {{"abandoned", "cleaning"}, 0xFFF1F5F9, 0xFF475569, 0xFF1E293B, 0xFFCBD5E1},
    };
    // Lower-casing makes "PAID" and "paid" equal. Spaces are not trimmed, so a padded status ends
    // in the neutral grey pair at the bottom, like an unknown or empty one.
    const QString key = status.toLower();
    const bool dark = PosTheme::isDark();
    for (const Row &row : rows) {
        for (const char *name : row.names) {
            if (name && key == QLatin1String(name))
                return dark ? PosStatusColors{QColor::fromRgba(row.darkBg), QColor::fromRgba(row.darkFg)}
                            : PosStatusColors{QColor::fromRgba(row.lightBg), QColor::fromRgba(row.lightFg)};
        }
    }
    return dark ? PosStatusColors{QColor::fromRgba(0xFF1E293B), QColor::fromRgba(0xFF94A3B8)}
                : PosStatusColors{QColor::fromRgba(0xFFF1F5F9), QColor::fromRgba(0xFF52627A)};
}

// True for any window narrower than 600, and for portrait windows from 600 to 800 wide: 768×1024
// is handheld, 1024×768 is not. It never holds together with usePosDesktopLayout(), but both can
// be false, as for 850×1100 or 600×600, so callers need a case for neither.
bool usePosHandheldLayout(const QSizeF &window)
{
    const qreal w = window.width();
    const qreal h = window.height();
    return w < 600 || (w >= 600 && w <= 800 && h > w);
}

// From 900 wide the height does not matter. Below that the window must be landscape with both
// sides at least 600: 800×600 passes, 800×590 does not.
bool usePosDesktopLayout(const QSizeF &window)
{
    const qreal w = window.width();
    const qreal h = window.height();
    return w >= 900 || (std::min(w, h) >= 600 && w > h);
}

// The threshold lies above the 900 of the desktop layout, so a window 900 to 959 wide is desktop
// but does not prefer the side panel.
bool preferPosSidePanel(const QSizeF &window) { return window.width() >= 960; }

// --- PosTheme ---------------------------------------------------------------

PosTheme::PosTheme(QObject *parent)
    : QObject(parent)
{
}

// Created on first use and held by a plain pointer without a parent, so no destructor runs for it
// during static teardown at exit.
PosTheme *PosTheme::instance()
{
    static PosTheme *theme = new PosTheme();
    return theme;
}

PosBrightness PosTheme::brightness() { return currentBrightness; }

// The order matters: posThemeAboutToChange() runs while the getters still answer for the old
// brightness, and changed() comes after the switch, so handlers read the new one. Setting the
// present value again does nothing and notifies no one.
void PosTheme::setBrightness(PosBrightness value)
{
    if (currentBrightness == value)
        return;
    posThemeAboutToChange();
    currentBrightness = value;
    emit instance()->changed();
}

bool PosTheme::isDark() { return currentBrightness == PosBrightness::dark; }

QColor PosTheme::brand() { return QColor::fromRgba(brandRgb); }
QColor PosTheme::canvas() { return QColor::fromRgba(palette().canvas); }
QColor PosTheme::surface() { return QColor::fromRgba(palette().surface); }
QColor PosTheme::surfaceMuted() { return QColor::fromRgba(palette().surfaceMuted); }
QColor PosTheme::ink() { return QColor::fromRgba(palette().ink); }
QColor PosTheme::inkMuted() { return QColor::fromRgba(palette().inkMuted); }
QColor PosTheme::inkFaint() { return QColor::fromRgba(palette().inkFaint); }
// The dark faint ink was raised for text on dark surfaces; as a fill it
// would be a light box in a dark window, so the dark fill keeps the darker slate.
QColor PosTheme::buttonDisabled()
{
    return currentBrightness == PosBrightness::dark ? QColor::fromRgba(0xFF64748B) : inkFaint();
}
QColor PosTheme::border() { return QColor::fromRgba(palette().border); }
// Gives D15000 from the brand colour. It uses nothing that depends on the brightness, which is
// what allows the QML property to be CONSTANT.
QColor PosTheme::payAccent() { return posBlend(brand(), Qt::black, 0.18); }

QColor PosTheme::primaryInk() { return posInkFor(brand(), isDark()); }

// Must depend on value alone, because currentThemeData() caches the result for both themes. So
// colours come from p, or from brand() and payAccent(), which are the same in both. Calling
// canvas(), ink() or isDark() in here would freeze whichever brightness was current at the first
// call into both copies.
PosThemeData PosTheme::build(PosBrightness value)
{
    const Palette &p = paletteFor(value);
    const bool dark = value == PosBrightness::dark;
    const QColor canvasC = QColor::fromRgba(p.canvas);
    const QColor surfaceC = QColor::fromRgba(p.surface);
    const QColor mutedC = QColor::fromRgba(p.surfaceMuted);
    const QColor inkC = QColor::fromRgba(p.ink);
    const QColor borderC = QColor::fromRgba(p.border);

    PosThemeData t;
    t.brightness = value;
    t.primary = brand();
    t.onPrimary = Qt::white;
    t.secondary = payAccent();
    t.onSecondary = Qt::white;
    t.surface = surfaceC;
    t.onSurface = inkC;
    // Tonal container roles from the seed; only primary, secondary and surface are fixed.
    t.primaryContainer = dark ? posBlend(brand(), Qt::black, 0.55) : posBlend(Qt::white, brand(), 0.18);
    t.onPrimaryContainer = dark ? posBlend(brand(), Qt::white, 0.7) : posBlend(brand(), Qt::black, 0.6);
    t.error = dark ? QColor::fromRgba(0xFFFFB4AB) : QColor::fromRgba(0xFFBA1A1A);
    t.scaffoldBackground = canvasC;

    t.fontFamily = QStringLiteral("Inter");
    // Left invalid on purpose: it gives labelLarge no colour of its own, so the text's colour must
    // come from where the style is used.
    const QColor none;
    t.displaySmall = style(32, 800, -0.8, 1.1, inkC);
    t.headlineSmall = style(24, 800, -0.4, 0, inkC);
    t.titleLarge = style(18, 700, 0, 0, inkC);
    t.titleMedium = style(15, 600, 0, 0, inkC);
    t.bodyLarge = style(15, 400, 0, 1.45, inkC);
    t.bodyMedium = style(13, 400, 0, 1.45, QColor::fromRgba(p.inkMuted));
    t.bodySmall = style(12, 400, 0, 1.35, QColor::fromRgba(p.inkFaint));
    t.labelLarge = style(15, 600, 0, 0, none);

    t.appBarBackground = surfaceC;
    t.appBarForeground = inkC;
    t.dialogBackground = surfaceC;
    t.dialogRadius = 20;
    t.dialogBorder = borderC;
    t.bottomSheetBackground = surfaceC;
    t.bottomSheetTopRadius = 24;
    t.popupBackground = surfaceC;
    t.popupRadius = 16;
    t.popupBorder = posWithAlpha(borderC, 0.95);
    t.snackBarBackground = dark ? QColor::fromRgba(0xFF1E293B) : QColor::fromRgba(0xFF0F172A);
    t.snackBarText = dark ? QColor::fromRgba(0xFFF8FAFC) : QColor(Qt::white);
    t.snackBarTextWeight = 600;
    t.inputFill = mutedC;
    t.inputPaddingH = 16;
    t.inputPaddingV = 14;
    t.inputRadius = 16;
    t.inputBorder = borderC;
    t.inputFocusedBorder = brand();
    t.inputFocusedBorderWidth = 2;
    t.cardColor = surfaceC;
    t.cardRadius = 20;
    t.cardBorder = borderC;
    t.dividerColor = borderC;
    t.filledButtonPaddingH = 18;
    t.filledButtonPaddingV = 14;
    t.filledButtonRadius = 16;
    t.switchThumb = Qt::white;
    t.switchThumbDisabled = dark ? QColor::fromRgba(0xFF64748B) : QColor::fromRgba(0xFFCBD5E1);
    t.switchTrackSelected = brand();
    t.switchTrackSelectedDisabled = posWithAlpha(brand(), 0.35);
    t.switchTrackDisabled = posWithAlpha(mutedC, 0.55);
    t.switchTrackOff = dark ? QColor::fromRgba(0xFF475569) : QColor::fromRgba(0xFFCBD5E1);
    return t;
}

// Two layers: a wide one offset by 6 and a tight one offset by 1 that stays black. Only the wide
// one takes the tint, and an invalid colour, the default argument, makes it black too. Dark needs
// much higher opacities for a shadow to show on dark surfaces.
QList<PosShadow> PosTheme::cardShadow(const QColor &tint)
{
    const bool dark = isDark();
    const QColor first = tint.isValid() ? posWithAlpha(tint, dark ? 0.40 : 0.12)
                                        : posWithAlpha(Qt::black, dark ? 0.35 : 0.05);
    return {PosShadow{0, 6, 16, first},
            PosShadow{0, 1, 4, posWithAlpha(Qt::black, dark ? 0.20 : 0.03)}};
}

QList<PosShadow> PosTheme::buttonShadow(const QColor &color)
{
    const bool dark = isDark();
    return {PosShadow{0, 8, 18, posWithAlpha(color, dark ? 0.40 : 0.28)},
            PosShadow{0, 1, 4, posWithAlpha(Qt::black, dark ? 0.25 : 0.06)}};
}

PosGradient PosTheme::ctaGradient(const QColor &color)
{
    // Its lightest stop still carries the white label.
    const QColor base = posFillFor(color);
    return gradient({base, posBlend(base, QColor::fromRgba(slate900), 0.08),
                     posBlend(base, QColor::fromRgba(slate900), 0.18)},
                    {0.0, 0.5, 1.0}, true);
}

PosGradient PosTheme::brandGradient(const QColor &color)
{
    // White text sits anywhere on it, also over the faint light shapes drawn on
    // it, so every stop is a little deeper than the fill for white.
    const QColor base = posBlend(posFillFor(color), QColor::fromRgba(slate900), 0.1);
    // The darkest tone is at the top left; the base repeats at 0.55 and 1, so the colour stays
    // flat over the rest of the diagonal.
    return gradient({posBlend(base, QColor::fromRgba(slate900), 0.3), base, base}, {0.0, 0.55, 1.0}, true);
}

PosGradient PosTheme::softCanvasGradient(const QColor &color)
{
    return gradient({posBlend(canvas(), color, isDark() ? 0.12 : 0.06), canvas(), surfaceMuted()},
                    {0.0, 0.45, 1.0}, false);
}

// The seed has an effect only for the accent tone in the light theme. Success and danger have
// fixed pairs, and the dark accent is a fixed blue. Code that wants its seed in dark as well must
// call seededHeaderGradient().
PosGradient PosTheme::modalHeaderGradient(PosModalHeaderTone tone, const QColor &seed)
{
    const bool dark = isDark();
    switch (tone) {
    case PosModalHeaderTone::success:
        return dark ? gradient({QColor::fromRgba(0xFF064E3B), QColor::fromRgba(0xFF047857)}, {0, 1}, true)
                    : gradient({QColor::fromRgba(0xFF047857), QColor::fromRgba(0xFF065F46)}, {0, 1}, true);
    case PosModalHeaderTone::danger:
        return dark ? gradient({QColor::fromRgba(0xFF881337), QColor::fromRgba(0xFFBE123C)}, {0, 1}, true)
                    : gradient({QColor::fromRgba(0xFFE11D48), QColor::fromRgba(0xFFBE123C)}, {0, 1}, true);
    case PosModalHeaderTone::accent:
        break;
    }
    if (dark)
        return gradient({QColor::fromRgba(0xFF1E3A8A), QColor::fromRgba(0xFF1D4ED8)}, {0, 1}, true);
    return seededHeaderGradient(seed);
}

PosGradient PosTheme::seededHeaderGradient(const QColor &seed)
{
    // An invalid seed, the default argument, means the brand colour. Passing it through
    // posFillFor() first makes even a pale seed dark enough for white text, and the second stop
    // moves it a further 22% toward slate.
    const QColor s = posFillFor(seed.isValid() ? seed : brand());
    return gradient({s, posBlend(s, QColor::fromRgba(slate900), 0.22)}, {0, 1}, true);
}

QColor PosTheme::modalHeaderIconColor(PosModalHeaderTone tone)
{
    switch (tone) {
    case PosModalHeaderTone::success:
        return QColor::fromRgba(0xFF047857);
    case PosModalHeaderTone::danger:
        return QColor::fromRgba(0xFFBE123C);
    case PosModalHeaderTone::accent:
        break;
    }
    return isDark() ? payAccent() : brand();
}

bool PosTheme::isCompact(const QSizeF &window) { return window.width() < 700; }
bool PosTheme::isShort(const QSizeF &window) { return window.height() < 720; }

// Enlarges by 2% and rounds to a tenth of a pixel: 20 becomes 20.4, and 13 becomes 13.3 (from
// 13.26).
double PosTheme::headerPx(double px) { return std::round(px * 1.02 * 10.0) / 10.0; }

// --- QML side ---------------------------------------------------------------

QColor PosTheme::alpha(const QColor &color, qreal opacity) const { return posWithAlpha(color, opacity); }
QColor PosTheme::blend(const QColor &from, const QColor &to, qreal t) const { return posBlend(from, to, t); }
QColor PosTheme::softBackground(const QColor &accent) const { return posAccentSoft(accent).background; }
QColor PosTheme::softForeground(const QColor &accent) const { return posAccentSoft(accent).foreground; }
QColor PosTheme::softBackground(const QColor &accent, bool dark) const { return posAccentSoft(accent, dark).background; }
QColor PosTheme::softForeground(const QColor &accent, bool dark) const { return posAccentSoft(accent, dark).foreground; }

QVariantMap PosTheme::tintedChip(const QColor &color, bool selected) const
{
    const PosTintedChip chip = posTintedChip(color, selected);
    // QML reads these keys by name, so renaming one breaks bindings without a compile error.
    // statusColors() uses the shorter keys bg and fg.
    return {{QStringLiteral("background"), chip.background},
            {QStringLiteral("border"), chip.border},
            {QStringLiteral("foreground"), chip.foreground}};
}

QColor PosTheme::onColor(const QColor &background) const { return posOnColor(background); }
QColor PosTheme::fillFor(const QColor &color) const { return posFillFor(color); }
QColor PosTheme::inkFor(const QColor &color, bool dark) const { return posInkFor(color, dark); }
qreal PosTheme::contrast(const QColor &a, const QColor &b) const { return posContrast(a, b); }
QColor PosTheme::readableOn(const QColor &color, const QColor &background, qreal need) const
{
    return posReadableOn(color, background, need);
}

QVariantMap PosTheme::statusColors(const QString &status) const
{
    const PosStatusColors c = posStatusColors(status);
    return {{QStringLiteral("bg"), c.bg}, {QStringLiteral("fg"), c.fg}};
}

QVariantList PosTheme::cardShadows(const QColor &tint) const { return shadowList(cardShadow(tint)); }
QVariantList PosTheme::buttonShadows(const QColor &color) const { return shadowList(buttonShadow(color)); }
PosGradient PosTheme::cta(const QColor &color) const { return ctaGradient(color); }
// One colour with one stop, so the counts match and stopList() returns the single 0.
PosGradient PosTheme::flat(const QColor &color) const { return gradient({color}, {0.0}, false); }
PosGradient PosTheme::brandGradientOf(const QColor &color) const { return brandGradient(color); }
PosGradient PosTheme::softCanvas(const QColor &color) const { return softCanvasGradient(color); }

PosGradient PosTheme::modalHeader(const QString &tone, const QColor &seed) const
{
    return modalHeaderGradient(toneFromText(tone), seed);
}

QColor PosTheme::modalHeaderIcon(const QString &tone) const { return modalHeaderIconColor(toneFromText(tone)); }
PosGradient PosTheme::seededHeader(const QColor &seed, bool) const { return seededHeaderGradient(seed); }

bool PosTheme::handheld(qreal width, qreal height) const { return usePosHandheldLayout({width, height}); }
bool PosTheme::desktop(qreal width, qreal height) const { return usePosDesktopLayout({width, height}); }
// The zero height is a filler: isCompact() looks at the width only. The same holds for the zeros
// in shortWindow() and sidePanelPreferred(), so those tests must not start to use the other
// dimension.
bool PosTheme::compact(qreal width) const { return isCompact({width, 0}); }
bool PosTheme::shortWindow(qreal height) const { return isShort({0, height}); }
bool PosTheme::sidePanelPreferred(qreal width) const { return preferPosSidePanel({width, 0}); }
double PosTheme::header(double px) const { return headerPx(px); }

namespace {

// Bindings read the text styles often; the theme data depends on the brightness alone.
const PosThemeData &currentThemeData()
{
    // Both themes are built together on the first call and kept for the life of the process.
    // Switching the brightness afterwards only selects the other copy, so nothing has to be
    // invalidated.
    static const PosThemeData light = PosTheme::build(PosBrightness::light);
    static const PosThemeData dark = PosTheme::build(PosBrightness::dark);
    return PosTheme::isDark() ? dark : light;
}

} // namespace

QString PosTheme::qmlFontFamily() const { return QStringLiteral("Inter"); }
PosTextStyle PosTheme::qmlDisplaySmall() const { return currentThemeData().displaySmall; }
PosTextStyle PosTheme::qmlHeadlineSmall() const { return currentThemeData().headlineSmall; }
PosTextStyle PosTheme::qmlTitleLarge() const { return currentThemeData().titleLarge; }
PosTextStyle PosTheme::qmlTitleMedium() const { return currentThemeData().titleMedium; }
PosTextStyle PosTheme::qmlBodyLarge() const { return currentThemeData().bodyLarge; }
PosTextStyle PosTheme::qmlBodyMedium() const { return currentThemeData().bodyMedium; }
PosTextStyle PosTheme::qmlBodySmall() const { return currentThemeData().bodySmall; }
PosTextStyle PosTheme::qmlLabelLarge() const { return currentThemeData().labelLarge; }
QColor PosTheme::qmlSnackBarBackground() const { return currentThemeData().snackBarBackground; }
QColor PosTheme::qmlSnackBarText() const { return currentThemeData().snackBarText; }
