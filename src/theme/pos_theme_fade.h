#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

class QPropertyAnimation;

// A theme change seen as a 200 ms cross-fade: just before the brightness
// changes, the window as it was drawn is kept and laid over the new theme,
// then faded out. Nothing shows while no change runs or when the desktop
// asks for reduced motion.
class PosThemeFade : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool fading READ fading NOTIFY fadingChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    static constexpr int defaultDuration = 200;

    explicit PosThemeFade(QQuickItem *parent = nullptr);

    bool fading() const { return !m_snapshot.isNull(); }
    int duration() const { return m_duration; }
    void setDuration(int ms);

    void paint(QPainter *painter) override;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

signals:
    void fadingChanged();
    void durationChanged();

private:
    void captureBeforeChange();
    void finish();

    QImage m_snapshot;
    QPointer<QPropertyAnimation> m_animation;
    int m_duration = defaultDuration;
};
