#pragma once

#include <QObject>
#include <QVariantMap>

// The shell theme's text-input and switch styles for QML ("ThemeControls"),
// which every TextField, TextArea and Switch of the app draws (installPosQml
// swaps Material's for ours), and the moment just before a theme change.
class PosThemeControls : public QObject
{
    Q_OBJECT
    // fill, border, focusedBorder, radius, borderWidth, focusedBorderWidth, paddingH, paddingV
    Q_PROPERTY(QVariantMap input READ input NOTIFY changed)
    // thumb, thumbDisabled, trackSelected, trackSelectedDisabled, trackDisabled, trackOff
    Q_PROPERTY(QVariantMap switchStyle READ switchStyle NOTIFY changed)

public:
    static PosThemeControls *instance();

    QVariantMap input() const;
    QVariantMap switchStyle() const;

signals:
    void changed();
    // Just before the brightness changes, while the old theme is still drawn.
    void aboutToChange();

private:
    explicit PosThemeControls(QObject *parent = nullptr);
};

// Called by PosTheme::setBrightness before it changes the brightness.
void posThemeAboutToChange();
