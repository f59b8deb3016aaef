#pragma once

#include <QObject>
#include <QPair>
#include <QStringList>

#include "widgets/pos_toast_host.h"

// A toast clears itself after a few seconds, and a loaded machine can pass
// that before a test looks: tests read what was shown from this record.
struct Toast
{
    QString message;
    bool error = false;
    int duration = 0;
};

// Stands in for the window's toast layer and remembers every toast shown.
class ToastRecorder : public QObject
{
public:
    QList<Toast> toasts;

    ToastRecorder()
    {
        PosToastHost::instance()->attachLayer(this);
        connect(PosToastHost::instance(), &PosToastHost::changed, this, [this]() {
            PosToastHost *host = PosToastHost::instance();
            if (host->showing() && host->serial() != lastSerial) {
                lastSerial = host->serial();
                toasts.append(Toast{host->message(), host->isError(), host->duration()});
            }
        });
    }
    ~ToastRecorder() override { PosToastHost::instance()->detachLayer(this); }

    QStringList messages() const
    {
        QStringList list;
        for (const Toast &t : toasts)
            list << t.message;
        return list;
    }
    // Each toast as its text and whether it was an error.
    QList<QPair<QString, bool>> shown() const
    {
        QList<QPair<QString, bool>> list;
        for (const Toast &t : toasts)
            list.append({t.message, t.error});
        return list;
    }
    QString last() const { return toasts.isEmpty() ? QString() : toasts.last().message; }
    bool lastIsError() const { return !toasts.isEmpty() && toasts.last().error; }
    QStringList errors() const
    {
        QStringList list;
        for (const Toast &t : toasts) {
            if (t.error)
                list << t.message;
        }
        return list;
    }

private:
    int lastSerial = 0;
};
