/*
 * Supplies the appearance and language dialogs and the theme button with their rows, icons and
 * words, and applies what was picked. Both show functions are coroutines: they open a QML dialog,
 * wait for its answer, and hand it to the controller if that and the caller still live. The
 * category bar's placement takes another path, as choosePlacement writes to the settings directly.
 * The theme rows therefore mark the mode found at opening, while the placement rows mark the
 * settings' present value.
 */
#include "widgets/pos_appearance_pickers.h"

#include <QSet>

#include "l10n/pos_locales.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_locale_controller.h"
#include "widgets/pos_overlay_await.h"
#include "widgets/pos_toast_host.h"

namespace {

// The English text is read as UTF-8, so it may hold any character; the key is read as Latin-1 and
// should stay plain ASCII.
QString txt(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

using Mode = PosThemeController::Mode;
using Placement = PosCategoryBarSettings::Placement;

} // namespace

// The switch has no default, so a compiler that warns about unhandled enum values points here when
// a mode is added. The empty text at the end serves a value outside the three.
QString posThemeModeIcon(Mode mode)
{
    switch (mode) {
    case Mode::System:
        return QStringLiteral("brightness_auto");
    case Mode::Light:
        return QStringLiteral("light_mode");
    case Mode::Dark:
        return QStringLiteral("dark_mode");
    }
    return {};
}

QString posThemeModeTitle(Mode mode)
{
    switch (mode) {
    case Mode::System:
        return txt("themeModeSystem", "System");
    case Mode::Light:
        return txt("themeModeLight", "Light");
    case Mode::Dark:
        return txt("themeModeDark", "Dark");
    }
    return {};
}

// With the English words, dark mode gives "Appearance: Dark".
QString posThemeButtonTooltip(Mode mode)
{
    return txt("shellAppearance", "Appearance") + QStringLiteral(": ") + posThemeModeTitle(mode);
}

// --- Appearance -------------------------------------------------------------

PosAppearancePickerState::PosAppearancePickerState(QObject *parent) : QObject(parent) {}

void PosAppearancePickerState::setTheme(QObject *theme)
{
    auto *controller = qobject_cast<PosThemeController *>(theme);
    if (m_theme == controller)
        return;
    m_theme = controller;
    // Taken from the first controller and then kept, so the marked row stays the mode the dialog
    // opened with, even if another controller is set later.
    if (controller && !m_openedMode)
        m_openedMode = controller->mode();
    emit changed();
}

void PosAppearancePickerState::setCategoryBar(QObject *settings)
{
    auto *bar = qobject_cast<PosCategoryBarSettings *>(settings);
    if (m_categoryBar == bar)
        return;
    // Without this a replaced settings object that lives on would still make the rows reload.
    disconnect(m_barConnection);
    m_categoryBar = bar;
    if (bar)
        m_barConnection = connect(bar, &PosCategoryBarSettings::changed, this, &PosAppearancePickerState::changed);
    emit changed();
}

// Until a controller has been set m_openedMode is empty, equals no mode, and no row is marked.
QVariantList PosAppearancePickerState::themeRows() const
{
    struct Row
    {
        Mode mode;
        const char *hintKey;
        const char *hint;
    };
    // Built once for the whole run, so it holds keys and English text rather than finished words;
    // txt() looks those up on every call and the rows follow the language.
    static const Row rows[] = {
        {Mode::System, "themeModeSystemHint", "Match the device light or dark setting"},
        {Mode::Light, "themeModeLightHint", "Always use the light theme"},
        {Mode::Dark, "themeModeDarkHint", "Always use the dark theme"},
    };
    QVariantList out;
    for (const Row &row : rows) {
        // The value is the name from nameOf, the counterpart of the parse that
        // showPosAppearancePicker applies to the dialog's answer.
        out << QVariantMap{{QStringLiteral("value"), PosThemeController::nameOf(row.mode)},
                           {QStringLiteral("icon"), posThemeModeIcon(row.mode)},
                           {QStringLiteral("title"), posThemeModeTitle(row.mode)},
                           {QStringLiteral("hint"), txt(row.hintKey, row.hint)},
                           {QStringLiteral("current"), m_openedMode == row.mode}};
    }
    return out;
}

QVariantList PosAppearancePickerState::placementRows() const
{
    // No settings object: neither row is marked.
    const bool left = m_categoryBar && m_categoryBar->placement() == Placement::Left;
    const bool top = m_categoryBar && m_categoryBar->placement() == Placement::Top;
    return {
        QVariantMap{{QStringLiteral("value"), QStringLiteral("left")},
                    {QStringLiteral("icon"), QStringLiteral("view_sidebar")},
                    {QStringLiteral("title"), txt("categoryBarLeft", "Left")},
                    {QStringLiteral("hint"), txt("categoryBarLeftHint", "Vertical rail beside the item cards")},
                    {QStringLiteral("current"), left}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("top")},
                    {QStringLiteral("icon"), QStringLiteral("view_agenda")},
                    {QStringLiteral("title"), txt("categoryBarTop", "Top")},
                    {QStringLiteral("hint"), txt("categoryBarTopHint", "Horizontal chips above the item cards")},
                    {QStringLiteral("current"), top}},
    };
}

// Takes effect without waiting for the dialog's answer. A changed signal from the settings is
// passed on as this object's own, which has the rows read again with the new mark. Without
// settings the choice is dropped.
void PosAppearancePickerState::choosePlacement(const QString &name)
{
    if (m_categoryBar)
        m_categoryBar->setPlacement(PosCategoryBarSettings::parse(name));
}

// The caller comes as a QPointer by value, so the coroutine holds its own copy across the wait and
// can tell when the caller is gone.
QCoro::Task<void> showPosAppearancePicker(QPointer<QObject> caller, PosThemeController *themeController,
                                          PosCategoryBarSettings *categoryBar)
{
    // The controller may be destroyed while the dialog is open; the QPointer then turns null,
    // where the raw pointer would dangle. After the wait only this one may be used.
    QPointer<PosThemeController> theme(themeController);
    QVariantMap properties{{QStringLiteral("theme"), QVariant::fromValue<QObject *>(themeController)}};
    // Without one from the caller the dialog keeps the application's own.
    if (categoryBar)
        properties.insert(QStringLiteral("categoryBar"), QVariant::fromValue<QObject *>(categoryBar));
    const QString url = QStringLiteral("qrc:/widgets/PosAppearancePickerDialog.qml");
    const std::optional<QVariant> answer = co_await posAwaitOverlay(PosOverlayForm::dialog, url, properties);
    // A dialog closed without a choice, a caller that has gone or a controller that has gone all
    // leave the mode as it was.
    if (!answer || !answer->isValid() || !caller || !theme)
        co_return;
    theme->setMode(PosThemeController::parse(answer->toString()));
}

// --- Language ---------------------------------------------------------------

PosLanguagePickerState::PosLanguagePickerState(QObject *parent) : QObject(parent) {}

QObject *PosLanguagePickerState::locale() const
{
    return m_locale;
}

void PosLanguagePickerState::setLocale(QObject *locale)
{
    auto *controller = qobject_cast<PosLocaleController *>(locale);
    if (m_locale == controller)
        return;
    m_locale = controller;
    // The rows are a snapshot: a later change inside the same controller does not move the mark,
    // as setting it again returns early above.
    m_rows = controller ? rowsOf(*controller) : QVariantList();
    emit changed();
}

// Lists the languages in the controller's order, one row per canonical code, and compares
// canonical codes to find the current one, so a different spelling of the same locale is still
// marked.
QVariantList PosLanguagePickerState::rowsOf(const PosLocaleController &locale)
{
    const QString current = PosLocales::canonicalCode(locale.currentLocale());
    const QMap<QString, QString> names = locale.nativeNames();
    QSet<QString> seen;
    QVariantList rows;
    for (const QString &supported : locale.supportedLocales()) {
        const QString code = PosLocales::canonicalCode(supported);
        // Of two entries with the same canonical code the first is kept; one without a canonical
        // code is skipped.
        if (code.isEmpty() || seen.contains(code))
            continue;
        seen.insert(code);
        // A name filed under the canonical code wins over one filed under the code as listed. If
        // the one found is blank, or there is none, the built-in display name is used.
        QString name = names.value(code, names.value(supported)).trimmed();
        if (name.isEmpty())
            name = PosLocales::displayName(supported);
        // The row carries the code as the controller lists it, not the canonical form used for
        // comparing.
        rows << QVariantMap{{QStringLiteral("code"), supported},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("current"), code == current}};
    }
    return rows;
}

// force overrides a hidden switcher but not the need for a choice. Duplicates are already merged:
// two listed locales sharing one canonical code make a single row, and nothing is offered.
bool PosLanguagePickerState::offered(const PosLocaleController &locale, bool force)
{
    return (force || locale.switcherVisible()) && rowsOf(locale).size() >= 2;
}

QCoro::Task<void> showPosLanguagePicker(QPointer<QObject> caller, PosLocaleController *localeController, bool force)
{
    QPointer<PosLocaleController> locale(localeController);
    if (!locale || !PosLanguagePickerState::offered(*locale, force))
        co_return;
    const QVariantMap properties{{QStringLiteral("locale"), QVariant::fromValue<QObject *>(localeController)}};
    const QString url = QStringLiteral("qrc:/widgets/PosLanguagePickerDialog.qml");
    const std::optional<QVariant> answer = co_await posAwaitOverlay(PosOverlayForm::dialog, url, properties);
    // The same checks as for the theme: the locale is set only if an answer came and both caller
    // and controller outlived the wait.
    if (!answer || !answer->isValid() || !caller || !locale)
        co_return;
    locale->setLocale(answer->toString());
}

// --- Theme button -----------------------------------------------------------

void PosAppBarThemeButtonState::setTheme(QObject *theme)
{
    auto *controller = qobject_cast<PosThemeController *>(theme);
    if (m_theme == controller)
        return;
    disconnect(m_connection);
    m_theme = controller;
    // m_shown is the mode last announced to the view, and the handler below compares against it.
    m_shown = controller ? std::optional<Mode>(controller->mode()) : std::nullopt;
    if (controller) {
        // Only a change of mode rebuilds the button.
        m_connection = connect(controller, &PosThemeController::changed, this, [this]() {
            // With dark shown, a signal that leaves the mode dark ends here; a switch to light
            // goes on.
            if (!m_theme || m_shown == m_theme->mode())
                return;
            // Stored before the signal, because icon() and tooltip() read m_shown when the view
            // asks again.
            m_shown = m_theme->mode();
            emit changed();
        });
    }
    emit changed();
}

// Without a controller the button shows the light mode's icon, and tooltip() falls back the same
// way.
QString PosAppBarThemeButtonState::icon() const
{
    return posThemeModeIcon(m_shown.value_or(Mode::Light));
}

QString PosAppBarThemeButtonState::tooltip() const
{
    return posThemeButtonTooltip(m_shown.value_or(Mode::Light));
}

void PosAppBarThemeButtonState::setCategoryBar(QObject *settings)
{
    auto *bar = qobject_cast<PosCategoryBarSettings *>(settings);
    if (m_categoryBar == bar)
        return;
    // Not a change the button shows: no rebuild.
    m_categoryBar = bar;
}

// Not a coroutine itself, so it hands the task over instead of awaiting it. The button is the
// caller: if it is destroyed before the answer comes, the mode stays as it was.
void PosAppBarThemeButtonState::open()
{
    runPosTaskShowingErrors(showPosAppearancePicker(QPointer<QObject>(this), m_theme, m_categoryBar));
}
