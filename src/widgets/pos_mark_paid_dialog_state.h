#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// State of the "How did they pay?" dialog: the methods on offer and the one
// selected (cash at the start), living only while the dialog is open.
class PosMarkPaidDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList methods READ methods CONSTANT)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)

public:
    explicit PosMarkPaidDialogState(const QStringList &offeredCodes, QObject *parent = nullptr);

    QStringList methods() const { return m_methods; }
    QStringList labels() const;
    QString selected() const { return m_selected; }
    QString title() const;
    QString subtitle() const;
    QString confirmLabel() const;

    // Any offered chip becomes the selection; the selected one stays selected.
    Q_INVOKABLE void select(const QString &code);

signals:
    void changed();

private:
    QStringList m_methods;
    QString m_selected = QStringLiteral("cash");
};
