#pragma once

#include <QQuickPaintedItem>
#include <QVariantAnimation>

// The handheld bar's "AI" mark: a small turning orb. Its 3.2 s loop runs
// unless reduced motion is asked for, and follows that wish when it changes;
// it stands still while hidden or its window is not on screen, so a bar that
// is not shown draws no frames.
class PosAiOrb : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY runningChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)

public:
    static constexpr int loopMs = 3200;

    explicit PosAiOrb(QQuickItem *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }
    qreal phase() const { return m_phase; }

    void paint(QPainter *painter) override;

signals:
    void activeChanged();
    void runningChanged();
    void phaseChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void follow();
    bool shown() const;

    QVariantAnimation m_animation;
    qreal m_phase = 0;
    bool m_active = false;
    bool m_reducedMotion = false;
    bool m_complete = false;
    QMetaObject::Connection m_windowShown;
};
