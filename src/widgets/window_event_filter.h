#pragma once

#include <QObject>
#include <QPointer>

// An item's window changes when it is reparented or shown elsewhere: the
// filter follows it, so it never watches two windows or a gone one.
template <typename Window>
void moveWindowEventFilter(QObject *filter, QPointer<Window> &current, Window *next)
{
    if (current == next)
        return;
    if (current)
        current->removeEventFilter(filter);
    current = next;
    if (next)
        next->installEventFilter(filter);
}
