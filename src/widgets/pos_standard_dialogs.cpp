/*
 * Opens the shared confirm, cancel-order and mark-paid dialogs through the overlay presenter and
 * turns their untyped results into typed answers. Each dialog has a C++ form taking a
 * std::function and a QML form that wraps a JavaScript callback and forwards to the C++ one; the
 * free functions at the end use the process-wide instance. The confirm dialog is described by a
 * property map, while the other two get a state object that is released when the result arrives.
 * Without a presenter the answer is negative and comes before the call returns, so callers must be
 * ready for a callback at once.
 */
#include "widgets/pos_standard_dialogs.h"

#include "theme/pos_theme.h"
#include "widgets/pos_mark_paid_dialog_state.h"
#include "widgets/pos_overlay_presenter.h"

#include <QJSEngine>

#include <exception>

const QUrl PosStandardDialogs::confirmDialogUrl(QStringLiteral("qrc:/widgets/PosConfirmDialog.qml"));
const QUrl PosStandardDialogs::cancelOrderDialogUrl(QStringLiteral("qrc:/widgets/PosCancelOrderDialog.qml"));
const QUrl PosStandardDialogs::markPaidDialogUrl(QStringLiteral("qrc:/widgets/PosMarkPaidMethodDialog.qml"));

namespace {

// Logs an exception thrown while f runs and goes on. JavaScript errors do not come this way:
// callJs finds them in the return value.
template<typename F>
void guarded(const char *where, F &&f)
{
    // Nothing here may escape into QML or into the presenter's callback.
    try {
        f();
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", where, e.what());
    } catch (...) {
        qWarning("%s failed", where);
    }
}

// A value that is no function, such as undefined when QML passes no handler, is skipped. An
// exception thrown by the handler comes back from call() as an error value, so it has to be looked
// for.
void callJs(QJSValue callback, const QJSValueList &args)
{
    if (!callback.isCallable())
        return;
    const QJSValue ret = callback.call(args);
    if (ret.isError())
        qWarning("Dialog result handler failed: %s", qPrintable(ret.toString()));
}

} // namespace

PosStandardDialogs::PosStandardDialogs(PosOverlayPresenter *presenter, QObject *parent)
    : QObject(parent)
    , m_presenter(presenter)
{
}

PosStandardDialogs *PosStandardDialogs::instance()
{
    // Built at the first call with the presenter of that moment, and kept without a parent for the
    // rest of the process.
    static PosStandardDialogs *dialogs = new PosStandardDialogs(PosOverlayPresenter::instance());
    return dialogs;
}

QColor PosStandardDialogs::confirmAccent(bool destructive)
{
    // The number is read as alpha, red, green, blue: FF is opaque, and B9 1C 1C is the red 185,
    // 28, 28.
    return destructive ? QColor::fromRgba(0xFFB91C1C) : PosTheme::brand();
}

// The accent follows the destructive flag alone, while an icon named in the request wins over the
// one the flag would pick.
QVariantMap PosStandardDialogs::confirmProperties(const PosConfirmRequest &request)
{
    QVariantMap props{{QStringLiteral("title"), request.title},
                      {QStringLiteral("message"), request.message},
                      {QStringLiteral("destructive"), request.destructive},
                      {QStringLiteral("accent"), confirmAccent(request.destructive)},
                      {QStringLiteral("icon"), request.icon.value_or(request.destructive ? QStringLiteral("warning")
                                                                                          : QStringLiteral("help_outline"))}};
    // These properties are inserted only when asked for, so that otherwise the dialog's own
    // defaults stand; an empty string would replace them.
    if (request.titleNamesFile)
        props.insert(QStringLiteral("titleElide"), int(Qt::ElideMiddle));
    if (request.confirmLabel)
        props.insert(QStringLiteral("confirmLabel"), *request.confirmLabel);
    if (request.cancelLabel)
        props.insert(QStringLiteral("cancelLabel"), *request.cancelLabel);
    return props;
}

void PosStandardDialogs::confirm(const PosConfirmRequest &request, std::function<void(bool)> done)
{
    // m_presenter is a QPointer, so this also covers a presenter destroyed since the constructor.
    if (!m_presenter) {
        if (done)
            done(false);
        return;
    }
    m_presenter->open(PosOverlayForm::dialog, confirmDialogUrl, confirmProperties(request), 0, true,
                      [done = std::move(done)](const std::optional<QVariant> &result) {
                          if (!done)
                              return;
                          // Only a real bool true counts as consent. The type test matters because
                          // toBool() would also turn a string such as "no" into true; a dialog
                          // closed without a result gives false.
                          const bool confirmed = result && result->typeId() == QMetaType::Bool && result->toBool();
                          done(confirmed);
                      },
                      {}, request.dismissWith.data());
}

void PosStandardDialogs::cancelOrder(bool paid, const std::optional<QString> &amountLabel,
                                     std::function<void(std::optional<PosCancelOrderResult>)> done, bool reopenable)
{
    if (!m_presenter) {
        if (done)
            done(std::nullopt);
        return;
    }
    // The parent is a fallback owner; normally the result callback below releases the state.
    auto *state = new PosCancelOrderDialogState(paid, amountLabel, this, reopenable);
    m_presenter->open(PosOverlayForm::dialog, cancelOrderDialogUrl,
                      {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
                      [state, done = std::move(done)](const std::optional<QVariant> &result) {
                          // The dialog's own items still point at the state until they are gone.
                          state->deleteLater();
                          if (done)
                              done(result ? PosCancelOrderResult::fromVariant(*result) : std::nullopt);
                      });
}

void PosStandardDialogs::markPaidMethod(const QStringList &offeredCodes,
                                        std::function<void(std::optional<QString>)> done)
{
    if (!m_presenter) {
        if (done)
            done(std::nullopt);
        return;
    }
    auto *state = new PosMarkPaidDialogState(offeredCodes, this);
    m_presenter->open(PosOverlayForm::dialog, markPaidDialogUrl,
                      {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
                      [state, done = std::move(done)](const std::optional<QVariant> &result) {
                          // Deletion waits for the event loop, so the state can still be asked for
                          // its methods further down.
                          state->deleteLater();
                          if (!done)
                              return;
                          // The code is accepted only if the state offered it. A dialog closed
                          // without a result yields a null string, which goes through the same
                          // test.
                          const QString code = result ? result->toString() : QString();
                          done(state->methods().contains(code) ? std::optional<QString>(code) : std::nullopt);
                      });
}

// A missing title or message becomes an empty string and a missing destructive flag false. The
// titleNamesFile and dismissWith fields are not read from the options, so QML callers keep their
// defaults.
void PosStandardDialogs::confirm(const QVariantMap &options, const QJSValue &callback)
{
    guarded("Dialogs.confirm", [&] {
        PosConfirmRequest request;
        request.title = options.value(QStringLiteral("title")).toString();
        request.message = options.value(QStringLiteral("message")).toString();
        // Presence of the key decides, not its content: a label given as "" is passed on as empty
        // and does not bring back the default.
        if (options.contains(QStringLiteral("confirmLabel")))
            request.confirmLabel = options.value(QStringLiteral("confirmLabel")).toString();
        if (options.contains(QStringLiteral("cancelLabel")))
            request.cancelLabel = options.value(QStringLiteral("cancelLabel")).toString();
        if (options.contains(QStringLiteral("icon")))
            request.icon = options.value(QStringLiteral("icon")).toString();
        request.destructive = options.value(QStringLiteral("destructive")).toBool();
        confirm(request, [callback](bool confirmed) { callJs(callback, {QJSValue(confirmed)}); });
    });
}

void PosStandardDialogs::cancelOrder(bool paid, const QString &amountLabel, const QJSValue &callback)
{
    guarded("Dialogs.cancelOrder", [&] {
        // The answer can come long after this call, so the lambda holds its own guarded pointer
        // and does not use this.
        QPointer<PosOverlayPresenter> presenter = m_presenter;
        // A null string means no amount; an empty but non-null one is still passed on as a label.
        cancelOrder(paid, amountLabel.isNull() ? std::nullopt : std::optional<QString>(amountLabel),
                    [callback, presenter](std::optional<PosCancelOrderResult> result) {
                        QJSEngine *engine = presenter ? presenter->scriptEngine() : nullptr;
                        // Building a JavaScript object needs the presenter's engine. Without one
                        // the handler gets undefined, the same as for a cancelled dialog.
                        if (!result || !engine) {
                            callJs(callback, {QJSValue()});
                            return;
                        }
                        callJs(callback, {engine->toScriptValue(result->toVariant())});
                    });
    });
}

void PosStandardDialogs::markPaidMethod(const QStringList &offeredCodes, const QJSValue &callback)
{
    guarded("Dialogs.markPaidMethod", [&] {
        markPaidMethod(offeredCodes, [callback](std::optional<QString> code) {
            callJs(callback, {code ? QJSValue(*code) : QJSValue()});
        });
    });
}

// These functions call the C++ forms directly, outside guarded(), so an exception thrown while
// opening reaches the caller.
void showPosConfirmDialog(const PosConfirmRequest &request, std::function<void(bool)> done)
{
    PosStandardDialogs::instance()->confirm(request, std::move(done));
}

void showPosCancelOrderDialog(bool paid, const std::optional<QString> &amountLabel,
                              std::function<void(std::optional<PosCancelOrderResult>)> done, bool reopenable)
{
    PosStandardDialogs::instance()->cancelOrder(paid, amountLabel, std::move(done), reopenable);
}

void showPosMarkPaidMethodDialog(const QStringList &offeredCodes, std::function<void(std::optional<QString>)> done)
{
    PosStandardDialogs::instance()->markPaidMethod(offeredCodes, std::move(done));
}
