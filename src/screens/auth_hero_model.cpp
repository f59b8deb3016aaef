/*
 * Holds the logo, status and time shown on the sign-in screens and turns such values into display
 * text. Each setter stores its value and emits changed only when it differs, so repeated writes
 * from a binding cause no redraw. The text helpers work from their arguments alone.
 * installAuthScreenTypes makes this model and three screen states creatable in QML, so it must run
 * before QML using them loads.
 */
#include "screens/auth_hero_model.h"

#include <QLocale>
#include <QQmlEngine>

#include "screens/login_form_state.h"
#include "screens/pair_device_screen_state.h"
#include "screens/setup_screen_state.h"

AuthHeroModel::AuthHeroModel(QObject *parent)
    : QObject(parent)
{
}

void AuthHeroModel::setLogoUrl(const QString &url)
{
    // Trimmed before the comparison, so a change in outer spaces alone emits nothing.
    const QString trimmed = url.trimmed();
    if (trimmed == m_logoUrl)
        return;
    m_logoUrl = trimmed;
    emit changed();
}

void AuthHeroModel::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit changed();
}

void AuthHeroModel::setStatusLetter(const QString &letter)
{
    if (letter == m_statusLetter)
        return;
    m_statusLetter = letter;
    emit changed();
}

void AuthHeroModel::setTime(const QDateTime &time)
{
    if (time == m_time)
        return;
    m_time = time;
    emit changed();
}

QString AuthHeroModel::statusInitialOf(const QString &text, const QString &letter)
{
    // A given letter wins over the text; without one, "online" gives "O".
    const QString source = letter.isEmpty() ? text : letter;
    return source.isEmpty() ? QString() : source.left(1).toUpper();
}

QString AuthHeroModel::clockTextOf(const QDateTime &time)
{
    // Hours 0 and 12 both leave 0 here and show as 12: 00:05 reads "12:05", 13:07 reads "1:07".
    const int hour = time.time().hour() % 12;
    return QStringLiteral("%1:%2").arg(hour == 0 ? 12 : hour).arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

QString AuthHeroModel::markerTextOf(const QDateTime &time)
{
    // Noon counts as PM; the wording follows the application's default locale.
    const QLocale locale;
    return time.time().hour() < 12 ? locale.amText() : locale.pmText();
}

QString AuthHeroModel::dateTextOf(const QDateTime &time)
{
    return QLocale().toString(time.date(), QStringLiteral("dddd · MMM d"));
}

QString AuthHeroModel::appNameOf(const QString &brandingName)
{
    const QString trimmed = brandingName.trimmed();
    return trimmed.isEmpty() ? defaultAppName : trimmed;
}

QString AuthHeroModel::monogramOf(const QString &preferred, const QString &fallback)
{
    // The first name that isn't blank wins, so a preferred name of spaces falls through to the
    // fallback.
    for (const QString &name : {preferred.trimmed(), fallback.trimmed()}) {
        if (!name.isEmpty())
            return name.left(1).toUpper();
    }
    return QString();
}

void installAuthScreenTypes()
{
    // Lets several callers ask for the types while registration happens once.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Screens";
    qmlRegisterType<AuthHeroModel>(uri, 1, 0, "AuthHeroModel");
    qmlRegisterType<SetupScreenState>(uri, 1, 0, "SetupScreenState");
    qmlRegisterType<PairDeviceScreenState>(uri, 1, 0, "PairDeviceScreenState");
    qmlRegisterType<LoginFormState>(uri, 1, 0, "LoginFormState");
}
