/*
 * Hands the current theme's input and switch styles to QML as two maps, filled anew on each read
 * from one of two kept data sets. PosTheme's changed signal is passed on as this object's own, so
 * bindings on either map read again after a switch. The free function at the end raises
 * aboutToChange, which has to come while the old theme is still on screen, because PosThemeFade
 * grabs the window in answer to it.
 */
#include "theme/pos_theme_controls.h"

#include "theme/pos_theme.h"

namespace {

// The first call builds both brightnesses, whichever is in force; later calls only choose. The
// returned reference stays valid across a theme change, but goes on showing the brightness it was
// picked for.
const PosThemeData &themeData()
{
    static const PosThemeData light = PosTheme::build(PosBrightness::light);
    static const PosThemeData dark = PosTheme::build(PosBrightness::dark);
    return PosTheme::isDark() ? dark : light;
}

} // namespace

PosThemeControls::PosThemeControls(QObject *parent)
    : QObject(parent)
{
    connect(PosTheme::instance(), &PosTheme::changed, this, &PosThemeControls::changed);
}

PosThemeControls *PosThemeControls::instance()
{
    static PosThemeControls *controls = new PosThemeControls();
    return controls;
}

QVariantMap PosThemeControls::input() const
{
    const PosThemeData &t = themeData();
    return {{QStringLiteral("fill"), t.inputFill},
            {QStringLiteral("border"), t.inputBorder},
            {QStringLiteral("focusedBorder"), t.inputFocusedBorder},
            {QStringLiteral("radius"), t.inputRadius},
            {QStringLiteral("borderWidth"), 1.0},
            {QStringLiteral("focusedBorderWidth"), t.inputFocusedBorderWidth},
            {QStringLiteral("paddingH"), t.inputPaddingH},
            {QStringLiteral("paddingV"), t.inputPaddingV}};
}

QVariantMap PosThemeControls::switchStyle() const
{
    const PosThemeData &t = themeData();
    return {{QStringLiteral("thumb"), t.switchThumb},
            {QStringLiteral("thumbDisabled"), t.switchThumbDisabled},
            {QStringLiteral("trackSelected"), t.switchTrackSelected},
            {QStringLiteral("trackSelectedDisabled"), t.switchTrackSelectedDisabled},
            {QStringLiteral("trackDisabled"), t.switchTrackDisabled},
            {QStringLiteral("trackOff"), t.switchTrackOff}};
}

void posThemeAboutToChange()
{
    emit PosThemeControls::instance()->aboutToChange();
}
