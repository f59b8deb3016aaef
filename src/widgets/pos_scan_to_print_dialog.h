#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <optional>

// The scan-to-print dialog, opened with "ORD-" typed in: the trimmed text
// the user submitted (never "" or exactly "ORD-"; a whole code typed after
// the prefix without it), or nothing when closed.
QCoro::Task<std::optional<QString>> showPosScanToPrintDialog();

// The scan-to-print dialog's field. A USB scanner types into it like a keyboard.
class PosScanToPrintDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)

public:
    static inline const QString prefix = QStringLiteral("ORD-");

    explicit PosScanToPrintDialogState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool canSubmit() const { return submission(m_text).has_value(); }
    // What a submit of this text answers: the trimmed text, none for "" or
    // "ORD-"; a whole code after the opening prefix is that code alone.
    static std::optional<QString> submission(const QString &text);
    // The text with the opening prefix dropped when a whole code follows it.
    static QString withoutOpeningPrefix(const QString &text);
    // The value the dialog closes with, or undefined when it may not submit.
    Q_INVOKABLE QVariant submitValue() const;

signals:
    void changed();

private:
    QString m_text = prefix;
};
