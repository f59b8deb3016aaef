#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

// One row of the keyboard shortcuts help.
struct PosShortcutRow
{
    QString keyLabel;
    QString title;
    QString description;

    // The key caps of the label: split at every " / ", each part trimmed.
    // The same on every platform: "⌘ L / Ctrl L" names both modifiers.
    QStringList badges() const;
};

// The nine rows in their order, with the server's texts where it has them.
QList<PosShortcutRow> posShortcutRows();
// [{keyLabel, badges, title, description}] for the dialog.
QVariantList posShortcutRowsVariant();

// The dialog's rows, built when it is created.
class PosShortcutsHelpState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    explicit PosShortcutsHelpState(QObject *parent = nullptr) : QObject(parent), m_rows(posShortcutRowsVariant()) {}
    QVariantList rows() const { return m_rows; }

private:
    QVariantList m_rows;
};

// Shows the list; completes when "Got it" or the barrier closes it.
QCoro::Task<void> showPosShortcutsDialog();
