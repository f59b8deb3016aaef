/*
 * Paints an orb whose moving parts all derive from one phase between 0 and 1. A looping animation
 * writes the phase and asks for a repaint, and paint() turns it into angles and offsets. follow()
 * alone starts, pauses and resumes that loop; completion, the reduced-motion setter and changes of
 * item or window visibility all lead to it.
 */
#include "screens/register/pos_ai_orb.h"

#include <QConicalGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QPen>
#include <QtMath>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

PosAiOrb::PosAiOrb(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(28, 28);
    setAntialiasing(true);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(loopMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        emit phaseChanged();
        update();
    });
    connect(&m_animation, &QAbstractAnimation::stateChanged, this, &PosAiOrb::runningChanged);
}

void PosAiOrb::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void PosAiOrb::setReducedMotion(bool reduced)
{
    if (m_reducedMotion == reduced)
        return;
    m_reducedMotion = reduced;
    follow();
    // Also the notify signal of reducedMotion, so it is sent even when follow() left the
    // animation's state alone, as on a hidden orb.
    emit runningChanged();
}

void PosAiOrb::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // follow() does nothing before this, so a reducedMotion set in QML is known before the loop
    // could start.
    m_complete = true;
    follow();
}

void PosAiOrb::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Otherwise the window the item has left would go on calling follow().
        disconnect(m_windowShown);
        if (value.window)
            m_windowShown = connect(value.window, &QWindow::visibilityChanged, this, &PosAiOrb::follow);
    }
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        follow();
}

bool PosAiOrb::shown() const
{
    // An item stays visible to Qt Quick while its window is minimized, so the window's own state
    // is checked too.
    const QQuickWindow *shownIn = window();
    return isVisible() && shownIn && shownIn->visibility() != QWindow::Hidden
           && shownIn->visibility() != QWindow::Minimized;
}

void PosAiOrb::follow()
{
    if (!m_complete)
        return;
    // Pausing keeps the current phase, so the orb later goes on from where it stood; one never
    // started stays at phase 0.
    if (m_reducedMotion || !shown()) {
        if (m_animation.state() == QAbstractAnimation::Running)
            m_animation.pause();
    }
    else if (m_animation.state() == QAbstractAnimation::Paused)
        m_animation.resume();
    else if (m_animation.state() == QAbstractAnimation::Stopped)
        m_animation.start();
}

void PosAiOrb::paint(QPainter *painter)
{
    const qreal r = std::min(width(), height()) / 2;
    if (r <= 1)
        return;
    const QPointF c(width() / 2, height() / 2);
    const qreal theta = 2 * M_PI * m_phase;
    painter->setRenderHint(QPainter::Antialiasing);

    painter->save();
    QPainterPath clip;
    clip.addEllipse(c, r, r);
    painter->setClipPath(clip);

    // QConicalGradient turns counter-clockwise from its angle, in degrees;
    // the stops run backwards so the colours follow one another clockwise.
    QConicalGradient sweep(c, -qRadiansToDegrees(theta));
    // The first and last stops share a colour, so the sweep closes without a seam.
    sweep.setColorAt(0.0, QColor(0x3D, 0xDC, 0x8C));
    sweep.setColorAt(0.25, QColor(0xB0, 0x7C, 0xFF));
    sweep.setColorAt(0.5, QColor(0x2F, 0x7B, 0xFF));
    sweep.setColorAt(0.75, QColor(0x3E, 0xE0, 0xFF));
    sweep.setColorAt(1.0, QColor(0x3D, 0xDC, 0x8C));
    painter->fillRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), sweep);

    // The core circles slightly off centre: with r = 14 it sits 1.12 below the centre at phase 0
    // and 1.68 to its right at phase 0.25.
    const QPointF core(c.x() + 0.12 * r * std::sin(theta), c.y() + 0.08 * r * std::cos(theta));
    QRadialGradient glow(c, r);
    glow.setColorAt(0.0, QColor(0x8F, 0xD4, 0xFF));
    glow.setColorAt(0.55, QColor(0x2F, 0x7B, 0xFF));
    glow.setColorAt(1.0, QColor(0x2F, 0x7B, 0xFF, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(core, 0.78 * r, 0.78 * r);

    for (int i = 0; i < 5; ++i) {
        const qreal e = 1.25 * i + 0.55 * theta;
        // The remainder gives the five dots distances of 0.22, 0.38, 0.54, 0.22 and 0.38 times r.
        const qreal d = (0.22 + 0.16 * (i % 3)) * r;
        const QPointF dot(c.x() + d * std::cos(e), c.y() + 0.72 * d * std::sin(0.85 * e));
        // The sine is mapped to 0..1 first, so opacity stays between 0.25 and 1.
        painter->setOpacity(0.25 + 0.75 * (std::sin(i + 2 * theta) + 1) / 2);
        painter->setBrush(Qt::white);
        painter->drawEllipse(dot, 0.55, 0.55);
    }

    // A soft white highlight stands in for the blurred one.
    const QPointF top(c.x(), c.y() - 0.34 * r);
    QRadialGradient highlight(top, 0.4 * r + 4);
    QColor white(Qt::white);
    white.setAlphaF(m_active ? 0.32 : 0.18);
    highlight.setColorAt(0.0, white);
    highlight.setColorAt(0.6, white);
    white.setAlphaF(0);
    highlight.setColorAt(1.0, white);
    // The last dot's opacity would otherwise dim the highlight.
    painter->setOpacity(1);
    painter->setBrush(highlight);
    painter->drawEllipse(top, 0.4 * r + 4, 0.4 * r + 4);
    // Drops the circular clip before the ring, whose outer edge would otherwise be cut: at r = 14
    // it reaches 13.5 + 0.55 = 14.05.
    painter->restore();

    QColor ring(Qt::white);
    ring.setAlphaF(m_active ? 0.92 : 0.7);
    painter->setPen(QPen(ring, 1.1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(c, r - 0.5, r - 0.5);
}
