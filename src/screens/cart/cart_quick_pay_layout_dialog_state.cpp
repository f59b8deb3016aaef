/*
 * Backs a dialog that orders and hides payment methods without keeping a copy of the layout:
 * rows() is built afresh from the settings on every read, edits go to the settings, and their
 * change signal is forwarded so that the view reads the rows again. During a drag, dropRow() turns
 * the distance moved into a target row, shownRow() shifts the rows in between, and moveRow()
 * commits the result. The function at the end opens the dialog and frees the state when it closes.
 */
#include "screens/cart/cart_quick_pay_layout_dialog_state.h"

#include "providers/cart_quick_pay_settings.h"
#include "screens/cart/cart_quick_pay_layout_dialog.h"
#include "widgets/pos_overlay_presenter.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

CartQuickPayLayoutDialogState::CartQuickPayLayoutDialogState(CartQuickPaySettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Without settings there is nothing to watch: rows() stays empty and the edit calls do
    // nothing.
    if (settings)
        connect(settings, &CartQuickPaySettings::changed, this, &CartQuickPayLayoutDialogState::changed);
}

QString CartQuickPayLayoutDialogState::descriptionFor(const QString &key)
{
    if (key == u"cash")
        return QStringLiteral("Tender & change");
    if (key == u"upi")
        return QStringLiteral("QR / UPI collect");
    if (key == u"card")
        return QStringLiteral("Card terminal");
    if (key == u"more")
        return QStringLiteral("Wallet, voucher, pay later");
    return QString();
}

QString CartQuickPayLayoutDialogState::iconFor(const QString &key)
{
    if (key == u"upi")
        return QStringLiteral("qr_code");
    if (key == u"card")
        return QStringLiteral("credit_card");
    if (key == u"more")
        return QStringLiteral("more_horiz");
    return QStringLiteral("payments");
}

QVariantList CartQuickPayLayoutDialogState::rows() const
{
    QVariantList out;
    if (!m_settings)
        return out;
    const QStringList keys = m_settings->orderedKeys();
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        const bool visible = m_settings->isVisible(key);
        // position counts from 1 for display, while the drag methods take the index from 0.
        // switchEnabled is false in one case: a visible method that the settings refuse to hide. A
        // hidden one can be switched on again.
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("position"), i + 1},
                           {QStringLiteral("label"), CartQuickPaySettings::labelFor(key)},
                           {QStringLiteral("description"), descriptionFor(key)},
                           {QStringLiteral("icon"), iconFor(key)},
                           {QStringLiteral("visible"), visible},
                           {QStringLiteral("switchEnabled"), !visible || m_settings->canHide(key)}};
    }
    return out;
}

int CartQuickPayLayoutDialogState::dropRow(int from, double rows) const
{
    const int last = m_settings ? int(m_settings->orderedKeys().size()) - 1 : 0;
    // From row 1 of four, a travel of 1.6 gives lround(2.6) = 3, and a travel of -5 gives -4,
    // clamped to 0. The inner max keeps the upper bound at 0 for an empty list, since clamp needs
    // a low bound no higher than the high one.
    return std::clamp(int(std::lround(from + rows)), 0, std::max(0, last));
}

int CartQuickPayLayoutDialogState::shownRow(int index, int from, int onto)
{
    if (from < 0 || index == from)
        return index;
    // With from 1 and onto 3, rows 2 and 3 show at 1 and 2. The other way, from 3 onto 1, rows 1
    // and 2 show at 2 and 3.
    if (from < onto && index > from && index <= onto)
        return index - 1;
    if (onto < from && index >= onto && index < from)
        return index + 1;
    return index;
}

void CartQuickPayLayoutDialogState::setVisible(const QString &key, bool visible)
{
    if (m_settings)
        m_settings->setVisible(key, visible);
}

void CartQuickPayLayoutDialogState::moveRow(int from, int onto)
{
    // The settings count the target before the dragged row is taken out, so 1 onto 3 is sent as 4,
    // and 3 onto 1 as 1.
    if (m_settings && from != onto)
        m_settings->reorder(from, dropPosition(from, onto));
}

void CartQuickPayLayoutDialogState::reset()
{
    if (m_settings)
        m_settings->resetToDefault();
}

void showCartQuickPayLayoutDialog(CartQuickPaySettings *settings, std::function<void()> closed)
{
    auto *state = new CartQuickPayLayoutDialogState(settings);
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/cart/CartQuickPayLayoutDialog.qml")),
        {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
        [state, closed = std::move(closed)](const std::optional<QVariant> &) {
            // The state was created without a parent, so this callback is what frees it.
            state->deleteLater();
            if (closed)
                closed();
        });
}
