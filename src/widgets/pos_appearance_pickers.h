#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoroTask>

#include "providers/pos_category_bar_settings.h"
#include "providers/pos_theme_controller.h"

class PosLocaleController;

// The "Appearance" dialog's rows: the theme modes with the mode read when it
// opened, and the category bar placements following the live setting.
class PosAppearancePickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(QObject *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    // [{value, icon, title, hint, current}]
    Q_PROPERTY(QVariantList themeRows READ themeRows NOTIFY changed)
    Q_PROPERTY(QVariantList placementRows READ placementRows NOTIFY changed)

public:
    explicit PosAppearancePickerState(QObject *parent = nullptr);

    QObject *theme() const { return m_theme; }
    // The first controller given fixes the mode shown.
    void setTheme(QObject *theme);
    QObject *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(QObject *settings);

    QVariantList themeRows() const;
    QVariantList placementRows() const;
    // At once; the dialog stays open.
    Q_INVOKABLE void choosePlacement(const QString &name);

signals:
    void changed();

private:
    QPointer<PosThemeController> m_theme;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QMetaObject::Connection m_barConnection;
    std::optional<PosThemeController::Mode> m_openedMode;
};

// The "Language" dialog's rows, read once from the locale controller.
class PosLanguagePickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *locale READ locale WRITE setLocale NOTIFY changed)
    // [{code, name, current}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit PosLanguagePickerState(QObject *parent = nullptr);

    QObject *locale() const;
    void setLocale(QObject *locale);
    QVariantList rows() const { return m_rows; }

    // One row per language code, in the controller's order: the server's
    // name, trimmed, else the language's own name.
    static QVariantList rowsOf(const PosLocaleController &locale);
    // With force or the switcher flag, and two different codes.
    static bool offered(const PosLocaleController &locale, bool force);

signals:
    void changed();

private:
    QPointer<PosLocaleController> m_locale;
    QVariantList m_rows;
};

// The app-bar theme button's look for a mode.
QString posThemeModeIcon(PosThemeController::Mode mode);
QString posThemeModeTitle(PosThemeController::Mode mode);
// "Appearance: Dark" and the like.
QString posThemeButtonTooltip(PosThemeController::Mode mode);

// Completes when the dialog has closed; a theme mode chosen in it is applied
// then, and only while `caller` still exists. A placement is applied at once.
QCoro::Task<void> showPosAppearancePicker(QPointer<QObject> caller, PosThemeController *theme,
                                          PosCategoryBarSettings *categoryBar);
// Completes at once when not offered; else when closed, with a chosen
// language applied while `caller` still exists.
QCoro::Task<void> showPosLanguagePicker(QPointer<QObject> caller, PosLocaleController *locale, bool force = false);

// The theme button's state: follows only the theme mode.
class PosAppBarThemeButtonState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(QObject *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    using QObject::QObject;
    QObject *theme() const { return m_theme; }
    void setTheme(QObject *theme);
    QObject *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(QObject *settings);
    QString icon() const;
    QString tooltip() const;
    Q_INVOKABLE void open();

signals:
    void changed();

private:
    QPointer<PosThemeController> m_theme;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QMetaObject::Connection m_connection;
    std::optional<PosThemeController::Mode> m_shown;
};
