#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

// The first visible item of that name under root (root included), breadth first.
inline QQuickItem *findVisibleItem(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (item->objectName() == objectName)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}
