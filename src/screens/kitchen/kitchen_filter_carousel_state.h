#pragma once

#include <QObject>

// The horizontal scroller of a row of filter controls: chevrons only while a
// pointer hovers and the row can scroll that way; a chevron nudges the row by
// 140 px. Touch and mouse drags scroll it as well (the view's own).
class KitchenFilterCarouselState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset NOTIFY changed)
    Q_PROPERTY(qreal maxExtent READ maxExtent WRITE setMaxExtent NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool canScrollBack READ canScrollBack NOTIFY changed)
    Q_PROPERTY(bool canScrollForward READ canScrollForward NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(bool showForward READ showForward NOTIFY changed)

public:
    static constexpr qreal nudgeStep = 140;
    static constexpr qreal edgeSlack = 4;
    static constexpr int nudgeMs = 220;

    explicit KitchenFilterCarouselState(QObject *parent = nullptr) : QObject(parent) {}

    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);
    qreal maxExtent() const { return m_maxExtent; }
    void setMaxExtent(qreal extent);
    bool hovering() const { return m_hovering; }
    void setHovering(bool on);

    bool canScrollBack() const { return m_offset > edgeSlack; }
    bool canScrollForward() const { return m_maxExtent > edgeSlack && m_offset < m_maxExtent - edgeSlack; }
    bool showBack() const { return m_hovering && canScrollBack(); }
    bool showForward() const { return m_hovering && canScrollForward(); }

    // Where a chevron press scrolls to, clamped to the row.
    Q_INVOKABLE qreal nudgeTarget(bool forward) const;

signals:
    void changed();

private:
    qreal m_offset = 0;
    qreal m_maxExtent = 0;
    bool m_hovering = false;
};
