#include "theme/pos_theme_fade.h"

#include "services/pos_reduced_motion.h"
#include "theme/pos_theme_controls.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPropertyAnimation>
#include <QQuickWindow>

PosThemeFade::PosThemeFade(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    connect(PosThemeControls::instance(), &PosThemeControls::aboutToChange, this, &PosThemeFade::captureBeforeChange);
}

void PosThemeFade::setDuration(int ms)
{
    if (m_duration == ms)
        return;
    m_duration = ms;
    emit durationChanged();
}

void PosThemeFade::captureBeforeChange()
{
    QQuickWindow *win = window();
    if (!win || !win->isExposed() || !win->isVisible() || m_duration <= 0 || PosReducedMotion::instance()->reduced())
        return;
    if (m_animation)
        m_animation->stop();
    // Hidden while grabbing, so a fade still running is not grabbed into the next.
    setVisible(false);
    const QImage frame = win->grabWindow();
    if (frame.isNull())
        return;
    const bool was = fading();
    m_snapshot = frame;
    setOpacity(1.0);
    setVisible(true);
    update();
    if (!was)
        emit fadingChanged();

    if (!m_animation) {
        m_animation = new QPropertyAnimation(this, "opacity", this);
        connect(m_animation, &QPropertyAnimation::finished, this, &PosThemeFade::finish);
    }
    m_animation->setDuration(m_duration);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->start();
}

void PosThemeFade::finish()
{
    setVisible(false);
    m_snapshot = QImage();
    update();
    emit fadingChanged();
}

// The scene graph asks even a hidden painted item for its node once, and the
// node keeps a window-sized render target for the whole run: only a running
// fade gets one, and it goes with the snapshot.
QSGNode *PosThemeFade::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    if (m_snapshot.isNull()) {
        delete oldNode;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void PosThemeFade::paint(QPainter *painter)
{
    if (m_snapshot.isNull())
        return;
    // The grab is in device pixels; the item spans the window in logical ones.
    const QPointF origin = mapToScene(QPointF(0, 0));
    const qreal ratio = m_snapshot.devicePixelRatio() > 0 ? m_snapshot.devicePixelRatio() : 1.0;
    const QRectF source(origin.x() * ratio, origin.y() * ratio, width() * ratio, height() * ratio);
    painter->drawImage(QRectF(0, 0, width(), height()), m_snapshot, source);
}
