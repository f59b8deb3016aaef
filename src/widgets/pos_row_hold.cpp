#include "widgets/pos_row_hold.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

PosRowHold::~PosRowHold()
{
    if (m_rows)
        m_rows->setProperty("touched", false);
}

void PosRowHold::setRows(QObject *rows)
{
    if (m_rows == rows)
        return;
    if (m_rows)
        m_rows->setProperty("touched", false);
    m_rows = rows;
    update();
    emit changed();
}

void PosRowHold::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        connect(view, &QQuickItem::windowChanged, this, &PosRowHold::watchWindow);
        if (view->metaObject()->indexOfSignal("movingChanged()") >= 0)
            connect(view, SIGNAL(movingChanged()), this, SLOT(update()));
    }
    watchWindow();
    update();
    emit changed();
}

void PosRowHold::watchWindow()
{
    QObject *window = m_view ? m_view->window() : nullptr;
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
    m_pressed = false;
    update();
}

bool PosRowHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
        const auto *pointer = static_cast<QPointerEvent *>(event);
        for (const QEventPoint &point : pointer->points()) {
            if (m_view->isVisible() && m_view->contains(m_view->mapFromScene(point.scenePosition())))
                m_pressed = true;
        }
        update();
        break;
    }
    case QEvent::MouseButtonRelease:
        // An overlay that takes the pointer (the new-order banner) sends its
        // own release while the button is still down: the hold lasts until
        // the real one.
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton
            && (event->spontaneous() || QGuiApplication::mouseButtons() == Qt::NoButton)) {
            m_pressed = false;
            update();
        }
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (event->spontaneous()) {
            m_pressed = false;
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

void PosRowHold::update()
{
    if (!m_rows)
        return;
    const bool moving = m_view && m_view->property("moving").toBool();
    m_rows->setProperty("touched", m_pressed || moving);
}
