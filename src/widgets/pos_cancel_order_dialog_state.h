#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

enum class PosCancelOrderChoice { cancel, cancelAndRefund };

// What the cashier chose in the cancel-order dialog.
struct PosCancelOrderResult
{
    PosCancelOrderChoice choice = PosCancelOrderChoice::cancel;
    std::optional<QString> reasonCode;
    // Trimmed; nothing when the trimmed note is empty.
    std::optional<QString> note;

    // {"choice": "cancel" | "cancelAndRefund", "reason": text | null, "note": text | null}
    QVariantMap toVariant() const;
    static std::optional<PosCancelOrderResult> fromVariant(const QVariant &value);
    bool operator==(const PosCancelOrderResult &) const = default;
};

// State of the cancel-order dialog: the reason chips (at most one selected)
// and the note, living only while the dialog is open.
class PosCancelOrderDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool paid READ paid CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QStringList reasonCodes READ reasonCodes CONSTANT)
    Q_PROPERTY(QStringList reasonLabels READ reasonLabels CONSTANT)
    Q_PROPERTY(QString reasonHeading READ reasonHeading CONSTANT)
    Q_PROPERTY(QString notePlaceholder READ notePlaceholder CONSTANT)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)

public:
    static constexpr int noteMaxLength = 500;

    // reopenable: the order can be reopened after it is cancelled (the back office), so the
    // message does not say it cannot be undone.
    PosCancelOrderDialogState(bool paid, const std::optional<QString> &amountLabel, QObject *parent = nullptr,
                              bool reopenable = false);

    bool paid() const { return m_paid; }
    QString message() const { return m_message; }
    QStringList reasonCodes() const;
    QStringList reasonLabels() const;
    QString reasonHeading() const;
    QString notePlaceholder() const;
    QString reason() const { return m_reason.value_or(QString()); }
    QString note() const { return m_note; }
    void setNote(const QString &note);

    // Selecting a chip makes it the reason; selecting the selected one clears it.
    Q_INVOKABLE void toggleReason(const QString &code);
    // choice: "cancel" or "cancelAndRefund".
    Q_INVOKABLE QVariantMap result(const QString &choice) const;
    PosCancelOrderResult resultFor(PosCancelOrderChoice choice) const;

signals:
    void changed();

private:
    bool m_paid = false;
    QString m_message;
    std::optional<QString> m_reason;
    QString m_note;
};
