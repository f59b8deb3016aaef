/*
 * Turns the register's pending order alert into the texts, colour and timing of a banner. A change
 * signalled by the controller, the theme or the language runs refresh(), which reads the alert
 * anew, has NewOrderAlertBannerFacts::of work out what to show, and starts the timer if a
 * different alert came up. The timer ends in dismiss(), which tells the controller but leaves
 * m_alert alone; the banner goes or moves on at a later refresh(). takePointer stands apart and
 * ends presses already under way.
 */
#include "widgets/new_order_alert_banner.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_haptics.h"
#include "theme/pos_theme.h"
#include "utils/formatting.h"
#include "utils/marketplace_platform_ui.h"
#include "utils/staff_age_text.h"

namespace {

// The leading FF is the alpha, which QColor::fromRgba keeps; with 00 there the accent would be
// invisible.
constexpr QRgb freshOrderGreen = 0xFF059669;

QString firstUpper(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

} // namespace

// Compares in lower case, so "Dine-In" and "dine_in" get the same label. A missing type gives an
// empty text, and an unknown one shows as its own lower-cased word.
QString NewOrderAlertBannerFacts::typeLabelOf(const std::optional<QString> &orderType)
{
    const QString type = orderType.value_or(QString()).toLower();
    AppLocalizations *l10n = AppLocalizations::instance();
    if (type == QLatin1String("dine_in") || type == QLatin1String("dine-in"))
        return l10n->orderTypeDineIn();
    if (type == QLatin1String("takeaway"))
        return l10n->orderTypeTakeaway();
    if (type == QLatin1String("delivery"))
        return l10n->orderTypeDelivery();
    return type;
}

// Time and theme come in as arguments, but the words follow the language in force at the call, so
// the facts must be worked out again when it changes.
NewOrderAlertBannerFacts NewOrderAlertBannerFacts::of(const WaiterAlert &alert, const QString &currency,
                                                      const QDateTime &now, bool dark)
{
    AppLocalizations *l10n = AppLocalizations::instance();
    NewOrderAlertBannerFacts f;
    f.marketplace = alert.type == WaiterAlertType::marketplaceOrder;
    f.source = alert.source.value_or(QString()).trimmed().toLower();
    // The brand colour needs both a marketplace alert and a source name; a source of blanks was
    // trimmed to nothing above and falls back to green.
    f.accent = f.marketplace && !f.source.isEmpty() ? QColor::fromRgba(marketplaceBrandColor(f.source, dark))
                                                    : QColor::fromRgba(freshOrderGreen);
    const QString platformLabel = f.marketplace ? marketplaceSourceDisplayLabel(alert.source) : QString();
    f.number = alert.orderNumber.value_or(QString()).trimmed();
    f.body = alert.body;
    // A marketplace alert keeps its own title even when it has a number; the others get the number
    // in the title if there is one.
    f.title = f.marketplace || f.number.isEmpty() ? alert.title : l10n->newOrderAlertTitleOne(f.number);
    f.description = f.marketplace ? l10n->marketplacePriorityDescription() : l10n->newOrderAlertDescription();
    f.typeLabel = typeLabelOf(alert.orderType);
    f.externalId = alert.externalId.value_or(QString()).trimmed();
    f.token = alert.token.value_or(QString()).trimmed();
    // A total of zero is still a total and gets its text; an unset one leaves totalText unset, and
    // hasTotal() is then false.
    if (alert.total)
        f.totalText = formatMoney(currency, *alert.total);
    if (f.marketplace && isMarketplaceOrderSource(f.source))
        f.headerImageFile = f.source + QStringLiteral(".png");

    QStringList meta{l10n->newOrderAlertPlaced(), staffAgeText(alert.at, now, StaffAgeForm::minutesThenClock)};
    if (f.marketplace && !platformLabel.isEmpty())
        meta << platformLabel;
    // An order from the register itself, source "pos", gets no source word, while "web" adds
    // "Web".
    if (!f.marketplace && !f.source.isEmpty() && f.source != QLatin1String("pos"))
        meta << firstUpper(f.source);
    // An empty part would leave two separators side by side in the joined line.
    meta.removeAll(QString());
    f.metaLine = meta.join(QStringLiteral(" · "));
    return f;
}

NewOrderAlertBannerState::NewOrderAlertBannerState(QObject *parent)
    : QObject(parent)
{
    m_autoClose.setSingleShot(true);
    connect(&m_autoClose, &QTimer::timeout, this, &NewOrderAlertBannerState::onAutoClose);
    connect(PosTheme::instance(), &PosTheme::changed, this, &NewOrderAlertBannerState::refresh);
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, &NewOrderAlertBannerState::refresh);
}

QObject *NewOrderAlertBannerState::controllerObject() const
{
    return m_controller.data();
}

// An object of another type casts to null and so clears the controller. The refresh() at the end
// then empties the banner and stops its timer.
void NewOrderAlertBannerState::setControllerObject(QObject *controller)
{
    auto *c = qobject_cast<PosController *>(controller);
    if (m_controller == c)
        return;
    // The old controller may live on, and its signals would otherwise keep running refresh() here.
    disconnect(m_connection);
    m_controller = c;
    if (c)
        m_connection = connect(c, &PosController::changed, this, &NewOrderAlertBannerState::refresh);
    refresh();
}

// Read when a banner's timer starts, so a banner already counting down keeps the time it began
// with.
void NewOrderAlertBannerState::setNewOrderCloseMs(int ms)
{
    if (m_newOrderCloseMs == ms)
        return;
    m_newOrderCloseMs = ms;
    emit changed();
}

void NewOrderAlertBannerState::setMarketplaceCloseMs(int ms)
{
    if (m_marketplaceCloseMs == ms)
        return;
    m_marketplaceCloseMs = ms;
    emit changed();
}

void NewOrderAlertBannerState::setImageFolder(const QString &folder)
{
    if (m_imageFolder == folder)
        return;
    m_imageFolder = folder;
    emit changed();
}

QDateTime NewOrderAlertBannerState::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void NewOrderAlertBannerState::refresh()
{
    std::optional<WaiterAlert> alert;
    // Under the lock screen the queue waits: no timer files a banner nobody
    // saw. So it does over a guest page: the guest reads that screen.
    if (m_controller && !m_controller->isLocked() && !m_controller->guestPageOpen()
        && m_controller->registerBannerAlert()
        && m_controller->registerBannerAlert()->isOrderKind())
        alert = m_controller->registerBannerAlert();
    // Both read m_alert, so they must be taken before it is replaced.
    const QString previousId = alertId();
    const bool wasShown = shown();
    m_alert = alert;
    m_extraCount = m_controller ? m_controller->pendingNewOrderBannerExtraCount() : 0;
    m_currency = m_controller && m_controller->bootstrap() ? m_controller->bootstrap()->restaurant.defaultCurrency
                                                           : QStringLiteral("USD");
    m_facts = m_alert ? NewOrderAlertBannerFacts::of(*m_alert, m_currency, now(), PosTheme::isDark())
                      : NewOrderAlertBannerFacts();
    if (!m_alert) {
        // The same alert still on show keeps its running timer: a theme change 5000 ms into 8000
        // leaves 3000, and frequent signals can't put off the close. An alert that was hidden, by
        // the lock screen for one, starts its full time again.
        m_autoClose.stop();
    } else if (!wasShown || previousId != m_alert->id) {
        // Each alert is a fresh banner: its own cue and its full time. The
        // kit's strongest cue stands for the heavier marketplace one.
        PosHaptics::mediumImpact();
        m_autoClose.start(m_facts.marketplace ? m_marketplaceCloseMs : m_newOrderCloseMs);
    }
    emit changed();
}

void NewOrderAlertBannerState::showPreview(const QVariantMap &alert, int extraCount, const QString &currency)
{
    // Has to come first: dropping a controller runs refresh(), which clears m_alert and would wipe
    // a preview set before it.
    setControllerObject(nullptr);
    m_alert = WaiterAlert::fromJson(QJsonObject::fromVariantMap(alert));
    m_extraCount = extraCount;
    m_currency = currency;
    m_facts = NewOrderAlertBannerFacts::of(*m_alert, m_currency, now(), PosTheme::isDark());
    emit changed();
}

void NewOrderAlertBannerState::onAutoClose()
{
    if (shown())
        dismiss();
}

void NewOrderAlertBannerState::dismiss()
{
    if (!m_controller || !shown())
        return;
    // Stopped before the call, since the controller may raise the next alert during it, and the
    // timer refresh() starts for that one must keep running.
    m_autoClose.stop();
    // On a failure m_alert is untouched, so the banner stays and can be dismissed again.
    try {
        m_controller->dismissRegisterBannerAlert();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[ALERTS] banner dismissal failed:" << error.what();
    }
}

void NewOrderAlertBannerState::takePointer(QQuickItem *layer)
{
    QQuickWindow *window = layer ? layer->window() : nullptr;
    if (!window)
        return;
    // Qt Quick takes no grab outside its own delivery: an item's grab is
    // cancelled, and a handler's press ends far off the screen, where no card
    // can take it as a tap.
    if (QQuickItem *grabber = window->mouseGrabberItem())
        grabber->ungrabMouse();
    if (const Qt::MouseButtons held = QGuiApplication::mouseButtons(); held != Qt::NoButton) {
        const QPointF away(-100000, -100000);
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            if (!held.testFlag(button))
                continue;
            QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, button, Qt::NoButton, Qt::NoModifier,
                                QPointingDevice::primaryPointingDevice());
            // sendEvent delivers before it returns, which an event living on the stack needs. With
            // left and right both held, the loop sends two releases.
            QCoreApplication::sendEvent(window, &release);
        }
    }
    for (const QInputDevice *device : QInputDevice::devices()) {
        if (device->type() != QInputDevice::DeviceType::TouchScreen)
            continue;
        QTouchEvent cancel(QEvent::TouchCancel, static_cast<const QPointingDevice *>(device));
        QCoreApplication::sendEvent(window, &cancel);
    }
}
