#pragma once

#include <QObject>
#include <QString>

#include "services/pos_storage.h"

// The light, dark or system theme the user chose; light until loaded.
class PosThemeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString modeName READ modeName NOTIFY changed)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    explicit PosThemeController(QObject *parent = nullptr);

    Mode mode() const { return current; }
    QString modeName() const { return nameOf(current); }

    // Reads the stored mode; always notifies.
    void load();
    // Notifies and stores only when the mode changes.
    void setMode(Mode mode);

    // "light", "dark", "system"; trimmed and case-blind. Anything else gives light.
    static Mode parse(const QString &text);
    static QString nameOf(Mode mode);

signals:
    void changed();

private:
    PosStorage storage;
    Mode current = Mode::Light;
};
