/*
 * Works out the wording, icon and tap action of the shift chip from the controller's bootstrap.
 * shiftOpen() decides first, and while no shift is open required() picks between the two ways of
 * offering one. Nothing is cached: the getters read the bootstrap each time, and changed tells QML
 * to do so. tapAction() only names the action; running it is left to the caller.
 */
#include "screens/register/header/pos_shift_control_state.h"

#include <QDateTime>
#include <QLocale>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"

namespace {

QString txt(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

PosShiftControlState::PosShiftControlState(QObject *parent) : QObject(parent)
{
    // The label and tooltip are looked up on every read: a language switch redraws them.
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, &PosShiftControlState::changed);
}

void PosShiftControlState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosShiftControlState::changed);
    emit changed();
}

void PosShiftControlState::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    emit changed();
}

// Without a controller or bootstrap no shift counts as open, so the chip then offers to open one.
bool PosShiftControlState::shiftOpen() const
{
    return m_controller && m_controller->bootstrap() && m_controller->bootstrap()->currentShift.has_value();
}

bool PosShiftControlState::required() const
{
    return m_controller && m_controller->bootstrap() && m_controller->bootstrap()->requireShiftForPos;
}

std::optional<QString> PosShiftControlState::formatOpenedClock(const std::optional<QString> &openedAt,
                                                                const QTimeZone &zone)
{
    if (!openedAt || openedAt->trimmed().isEmpty())
        return std::nullopt;
    QDateTime when = QDateTime::fromString(openedAt->trimmed(), Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(openedAt->trimmed(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    // The C locale keeps AM and PM in English in each language. 13:05 UTC in a zone at +5:30 gives
    // "6:35 PM". The date is dropped, and a text without an offset is read as the system's local
    // time.
    return QLocale::c().toString(when.toTimeZone(zone).time(), QStringLiteral("h:mm AP"));
}

std::optional<QString> PosShiftControlState::openedClock() const
{
    // This test also guarantees the controller, bootstrap and shift that are dereferenced below.
    if (!shiftOpen())
        return std::nullopt;
    return formatOpenedClock(m_controller->bootstrap()->currentShift->openedAt, m_zone);
}

QString PosShiftControlState::label() const
{
    return shiftOpen() ? txt("opsShiftOpen", "Shift open") : txt("opsOpenShift", "Open shift");
}

QString PosShiftControlState::tooltip() const
{
    if (!shiftOpen()) {
        return required() ? txt("opsOpenToTakeOrders", "Open a shift to take orders")
                          : txt("opsOpenOptional", "Optional — open when ready");
    }
    QStringList parts{txt("opsShiftOpen", "Shift open")};
    // An unreadable opening time only leaves out its part: "Shift open · Close shift" instead of
    // "Shift open · since 6:35 PM · Close shift".
    if (const auto clock = openedClock())
        parts << txt("opsSince", "since {time}", {{"time", *clock}});
    parts << txt("opsCloseShift", "Close shift");
    return parts.join(QStringLiteral(" · "));
}

QString PosShiftControlState::icon() const
{
    if (shiftOpen())
        return QStringLiteral("stop");
    return required() ? QStringLiteral("lock_open") : QStringLiteral("play_arrow");
}

QString PosShiftControlState::tapAction() const
{
    return shiftOpen() ? QStringLiteral("close_shift") : QStringLiteral("open_shift");
}
