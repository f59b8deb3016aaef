#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "widgets/pos_cancel_order_dialog_state.h"

class PosOverlayPresenter;

struct PosConfirmRequest
{
    QString title;
    QString message;
    std::optional<QString> confirmLabel; // default "Confirm"
    std::optional<QString> cancelLabel;  // default "Cancel"
    std::optional<QString> icon;         // an icon name of the kit
    bool destructive = false;
    // The title names a file: cut in its middle, so that the extension shows.
    bool titleNamesFile = false;
    // The question goes, answered "no", when this object does: the matter
    // it asks about was settled meanwhile.
    QPointer<QObject> dismissWith{};
};

// The dialogs that several screens share, opened through the overlay
// presenter: a confirmation, the order cancellation and the choice of a
// payment method for an order marked paid by hand. Each answers once.
class PosStandardDialogs : public QObject
{
    Q_OBJECT

public:
    explicit PosStandardDialogs(PosOverlayPresenter *presenter, QObject *parent = nullptr);

    static PosStandardDialogs *instance();

    // Answers true only when the user confirmed; cancel, close, a tap on the
    // barrier and a dialog that could not be opened give false.
    void confirm(const PosConfirmRequest &request, std::function<void(bool)> done);
    void cancelOrder(bool paid, const std::optional<QString> &amountLabel,
                     std::function<void(std::optional<PosCancelOrderResult>)> done, bool reopenable = false);
    void markPaidMethod(const QStringList &offeredCodes, std::function<void(std::optional<QString>)> done);

    // options: title, message, confirmLabel, cancelLabel, icon, destructive.
    Q_INVOKABLE void confirm(const QVariantMap &options, const QJSValue &callback);
    // callback(result | undefined), result as PosCancelOrderResult::toVariant.
    Q_INVOKABLE void cancelOrder(bool paid, const QString &amountLabel, const QJSValue &callback);
    // callback(methodCode | undefined)
    Q_INVOKABLE void markPaidMethod(const QStringList &offeredCodes, const QJSValue &callback);

    // The properties the confirm dialog is opened with (also used by the gallery).
    static QVariantMap confirmProperties(const PosConfirmRequest &request);
    static QColor confirmAccent(bool destructive);

    static const QUrl confirmDialogUrl;
    static const QUrl cancelOrderDialogUrl;
    static const QUrl markPaidDialogUrl;

private:
    QPointer<PosOverlayPresenter> m_presenter;
};

// The shared dialogs on the process-wide presenter, for C++ callers.
void showPosConfirmDialog(const PosConfirmRequest &request, std::function<void(bool)> done);
void showPosCancelOrderDialog(bool paid, const std::optional<QString> &amountLabel,
                              std::function<void(std::optional<PosCancelOrderResult>)> done, bool reopenable = false);
void showPosMarkPaidMethodDialog(const QStringList &offeredCodes, std::function<void(std::optional<QString>)> done);
