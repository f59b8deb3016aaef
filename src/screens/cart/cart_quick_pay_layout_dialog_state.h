#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class CartQuickPaySettings;

// The rows of the quick-pay layout dialog, read from the one
// CartQuickPaySettings; every change goes straight to the settings.
class CartQuickPayLayoutDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit CartQuickPayLayoutDialogState(CartQuickPaySettings *settings, QObject *parent = nullptr);

    // key, position (from 1), label, description, icon, visible, switchEnabled.
    QVariantList rows() const;
    static QString descriptionFor(const QString &key);
    static QString iconFor(const QString &key);
    // A drag of the row at `from` dropped on the row at `onto`: the settings
    // get the drop position counted before the removal.
    static int dropPosition(int from, int onto) { return onto > from ? onto + 1 : onto; }
    // The row a drag from `from`, moved by `rows` row heights, drops on.
    Q_INVOKABLE int dropRow(int from, double rows) const;
    // Where the row at `index` shows while the row at `from` is dragged over
    // `onto`: the rows between move one place to make room (from -1: no drag).
    Q_INVOKABLE static int shownRow(int index, int from, int onto);

    Q_INVOKABLE void setVisible(const QString &key, bool visible);
    Q_INVOKABLE void moveRow(int from, int onto);
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    QPointer<CartQuickPaySettings> m_settings;
};
