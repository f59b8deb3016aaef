/*
 * Gives the back-office screens their shared layout numbers, chip looks and count texts, plus
 * helpers for forms and rows. The width functions in admin_kit are plain arithmetic, and AdminKit
 * hands the chip looks to QML as maps with their colours resolved. A form's submit runs through
 * adminStartSubmit() and adminSubmitForm(), which records progress in an AdminFormSave and signals
 * the form. AdminServerRecheck cycles between follow(), a single-shot timer and askAgain() for as
 * long as its controller shows the unreachable-server text.
 */
#include "screens/admin/admin_kit.h"

#include <QGuiApplication>

#include <algorithm>
#include <QPointer>
#include <QWindow>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_row_model.h"
#include "services/pos_user_facing_error.h"
#include "theme/pos_theme.h"
#include "widgets/pos_standard_dialogs.h"
#include "widgets/pos_toast_host.h"
#include "utils/media_url.h"

QString admin_kit::titleCase(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('_'), QLatin1Char(' '));
    out = out.trimmed();
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

QString admin_kit::countText(const char *key, const char *one, const char *many, qsizetype n,
                            QMap<QString, QString> extra)
{
    // This replaces an "n" the caller put in extra, so the number shown matches the count that
    // picks the wording. For the key "adminMenuItemCount", n = 1 looks up "adminMenuItemCountOne",
    // while 0 takes the plain key.
    extra.insert(QStringLiteral("n"), QString::number(n));
    if (n == 1)
        return PosTranslationStore::text(QString::fromLatin1(key) + QStringLiteral("One"), QString::fromUtf8(one), extra);
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(many), extra);
}

AdminChipLook admin_kit::statusChip(const QString &status)
{
    // Only the lookup is case-blind; the label is built from the text as it came. "Timed_Out"
    // gives the label "Timed Out" with the colour key "failed".
    const QString key = status.toLower();
    if (key == u"available")
        return {titleCase(status), QStringLiteral("ready")};
    if (key == u"occupied")
        return {titleCase(status), QStringLiteral("preparing")};
    if (key == u"reserved" || key == u"partial")
        return {titleCase(status), QStringLiteral("pending")};
    if (key == u"cleaning")
        return {titleCase(status), QStringLiteral("abandoned")};
    if (key == u"timed_out")
        return {titleCase(status), QStringLiteral("failed")};
    if (key == u"draft")
        return {QStringLiteral("Draft (held)"), QStringLiteral("draft")};
    return {titleCase(status), status};
}

AdminChipLook admin_kit::paymentChip(const QString &paymentStatus)
{
    const QString key = paymentStatus.toLower();
    if (key == u"partial")
        return {titleCase(paymentStatus), QStringLiteral("pending")};
    if (key == u"timed_out")
        return {titleCase(paymentStatus), QStringLiteral("failed")};
    if (key == u"refunded")
        return {titleCase(paymentStatus), QStringLiteral("cancelled")};
    if (key == u"pending")
        return {QStringLiteral("Payment pending"), QStringLiteral("pending")};
    if (key == u"failed")
        return {QStringLiteral("Payment failed"), QStringLiteral("failed")};
    // Shares its label with "failed" but keeps its own word as the colour key, so merging the two
    // cases would change what posStatusColors() is asked for.
    if (key == u"failure")
        return {QStringLiteral("Payment failed"), QStringLiteral("failure")};
    return {titleCase(paymentStatus), paymentStatus};
}

bool admin_kit::toolbarStacks(qreal barWidth, bool stackFlag)
{
    return stackFlag && barWidth < 600;
}

PosOverlayForm admin_kit::panelForm(qreal windowWidth)
{
    return windowWidth >= 960 ? PosOverlayForm::sidePanel : PosOverlayForm::bottomSheet;
}

int admin_kit::hubColumns(qreal width)
{
    return width >= 720 ? 2 : 1;
}

int admin_kit::timeSlotColumns(qreal width)
{
    if (width >= 1100)
        return 3;
    return width >= 720 ? 2 : 1;
}

qreal admin_kit::gridCardWidth(qreal width, int columns)
{
    const int n = std::max(1, columns);
    // The 28 px of sides and the gaps come off first and the cards share the rest: 800 px in 2
    // columns gives (800 - 28 - 12) / 2 = 380. A column count below 1 counts as 1, which avoids
    // dividing by zero, and a width too small for the sides gives 0, not a negative size.
    return std::max<qreal>(0, (width - 28 - (n - 1) * 12) / n);
}

qreal admin_kit::menuSheetWidth(qreal windowWidth)
{
    // The larger margin makes the sheet narrower as the window reaches 1100 px: 1099 gives 1075,
    // 1100 gives 1052. From 1328 px on the 1280 cap holds.
    const qreal margin = windowWidth >= 1100 ? 48 : 24;
    return std::max<qreal>(0, std::min<qreal>(1280, windowWidth - margin));
}

qreal adminWindowWidth()
{
    if (QWindow *window = QGuiApplication::focusWindow())
        return window->width();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            return window->width();
    }
    return 0;
}

void showAdminPanel(const QUrl &content, QVariantMap properties, qreal width, PosOverlayPresenter::Done done,
                    std::optional<qreal> windowWidth)
{
    // The form is chosen once, at the call.
    const PosOverlayForm form = admin_kit::panelForm(windowWidth.value_or(adminWindowWidth()));
    // Inserted here, this overrides a "sidePanel" value already in the caller's properties.
    properties.insert(QStringLiteral("sidePanel"), form == PosOverlayForm::sidePanel);
    PosOverlayPresenter::instance()->open(form, content, properties, width, true, std::move(done));
}

AdminKit::AdminKit(QObject *parent) : QObject(parent) {}

AdminKit *AdminKit::instance()
{
    static AdminKit *kit = new AdminKit();
    return kit;
}

QVariantMap AdminKit::chipColours(const AdminChipLook &look)
{
    const PosStatusColors colours = posStatusColors(look.colourKey);
    return {{QStringLiteral("label"), look.label},
            {QStringLiteral("background"), colours.bg},
            {QStringLiteral("foreground"), colours.fg}};
}

QVariantMap AdminKit::statusChip(const QString &status) const
{
    return chipColours(admin_kit::statusChip(status));
}

QVariantMap AdminKit::paymentChip(const QString &paymentStatus) const
{
    return chipColours(admin_kit::paymentChip(paymentStatus));
}

QString adminMediaUrl(const PosAdminController *controller, const std::optional<QString> &path)
{
    const PosController *pos = controller ? controller->posController() : nullptr;
    return resolveMediaUrl(path, pos ? pos->serverUrl() : std::nullopt).value_or(QString());
}

QCoro::Task<bool> adminSubmitForm(QObject *form, AdminFormSave *save, std::function<QCoro::Task<QString>()> send)
{
    // The form may be destroyed while send() is awaited. AdminMenuEditForm passes a member of
    // itself as `save`, so once self is null neither pointer may be touched.
    QPointer<QObject> self(form);
    if (send) {
        save->saving = true;
        save->error.clear();
        QMetaObject::invokeMethod(form, "changed");
        QString refusal;
        try {
            refusal = co_await send();
        } catch (...) {
            // An exception becomes refusal text like any other, so the form leaves its saving
            // state and has something to show.
            refusal = posUserFacingError(std::current_exception());
        }
        if (!self)
            co_return false;
        save->saving = false;
        save->error = refusal;
        save->saved = refusal.isEmpty();
        QMetaObject::invokeMethod(form, "changed");
    } else {
        save->saved = true;
    }
    if (save->saved)
        QMetaObject::invokeMethod(form, "saved");
    co_return save->saved;
}

namespace {

// Turns the bool task into the void one handed to runPosTaskShowingErrors(); an exception still
// passes through the co_await.
QCoro::Task<void> dropAnswer(QCoro::Task<bool> submitting)
{
    const bool saved = co_await std::move(submitting);
    Q_UNUSED(saved)
}

} // namespace

void adminStartSubmit(QCoro::Task<bool> submitting)
{
    runPosTaskShowingErrors(dropAnswer(std::move(submitting)));
}

QString adminSaveRefusal(PosAdminController *controller, bool saved, const QString &fallback)
{
    if (saved)
        return QString();
    if (!controller)
        return fallback;
    // The text is read before clearError() takes it off the page; the other order would leave only
    // the fallback.
    const QString why = controller->errorText();
    controller->clearError();
    return why.isEmpty() ? fallback : why;
}

QString adminMenuCurrency(const PosAdminController *controller)
{
    const PosController *pos = controller ? controller->posController() : nullptr;
    if (!pos || !pos->bootstrap() || pos->bootstrap()->restaurant.defaultCurrency.isEmpty())
        return QStringLiteral("USD");
    return pos->bootstrap()->restaurant.defaultCurrency;
}

void adminSetRows(PosRowModel &model, const QVariantList &values, bool anotherList, bool moreAfter)
{
    QList<QVariantMap> rows;
    rows.reserve(values.size());
    for (const QVariant &value : values)
        rows.append({{QStringLiteral("row"), value}});
    if (anotherList)
        model.replaceRows(rows);
    else
        model.setRows(rows, moreAfter);
}

void adminRedrawOn(QObject *owner, PosAdminController *controller, PosController *posController,
                   std::function<void()> redraw)
{
    // owner is the context object, so Qt drops these connections when it is destroyed. Each call
    // adds new ones: calling twice for one owner runs redraw twice per change.
    if (controller)
        QObject::connect(controller, &PosAdminController::changed, owner, redraw);
    if (posController)
        QObject::connect(posController, &PosController::changed, owner, redraw);
    QObject::connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, owner, redraw);
}

AdminServerRecheck::AdminServerRecheck(QObject *parent) : QObject(parent)
{
    // The timer fires once per start. follow() starts it again only after askAgain() has finished,
    // so requests do not pile up behind a slow server.
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QCoro::Task<void> asking = askAgain(QPointer<AdminServerRecheck>(this));
        Q_UNUSED(asking) // dropping the task leaves it running
    });
}

void AdminServerRecheck::watch(PosAdminController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosAdminController::changed, this, &AdminServerRecheck::follow);
    // The new controller may already show the error, and without a controller the timer must stop;
    // neither case brings a changed() to react to.
    follow();
}

void AdminServerRecheck::follow()
{
    // The state is recognised by comparing texts, so the controller has to show exactly
    // posUnreachableServerText(). A changed() that arrives during a running request finds m_asking
    // set and does not start the timer.
    const bool unreachable = m_controller && m_controller->errorText() == posUnreachableServerText();
    if (!unreachable)
        m_timer.stop();
    else if (!m_asking && !m_timer.isActive())
        m_timer.start();
}

QCoro::Task<void> AdminServerRecheck::askAgain(QPointer<AdminServerRecheck> self)
{
    if (!self || !self->m_controller)
        co_return;
    QPointer<PosAdminController> controller = self->m_controller;
    self->m_asking = true;
    try {
        // An answer takes the word away (loadMenu clears it); none leaves it.
        co_await controller->loadMenu();
    } catch (...) {
    }
    if (!self)
        co_return;
    // Cleared before follow(), which would otherwise not start the timer for the next try.
    self->m_asking = false;
    self->follow();
}

void adminAskToLeave(QObject *form, bool unsaved, std::function<void()> leave)
{
    if (!unsaved) {
        leave();
        return;
    }
    PosConfirmRequest request;
    request.title = PosTranslationStore::text(QStringLiteral("adminDiscardTitle"), QStringLiteral("Discard changes?"));
    request.message = PosTranslationStore::text(QStringLiteral("adminDiscardMessage"),
                                                QStringLiteral("What you typed in this form is not saved. Close it and lose it?"));
    request.confirmLabel = PosTranslationStore::text(QStringLiteral("adminDiscard"), QStringLiteral("Discard"));
    request.cancelLabel = PosTranslationStore::text(QStringLiteral("adminKeepEditing"), QStringLiteral("Keep editing"));
    request.icon = QStringLiteral("warning");
    request.destructive = true;
    request.dismissWith = form;
    // The answer comes later, when the form may be gone. A leave() such as AdminMenuEditForm's
    // captures the form, so a yes is then ignored.
    QPointer<QObject> still(form);
    showPosConfirmDialog(request, [still, leave = std::move(leave)](bool discard) {
        if (discard && still)
            leave();
    });
}
