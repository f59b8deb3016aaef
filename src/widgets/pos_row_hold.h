#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

// Holds a list's rows in place (the row model's "touched") while a finger or
// the mouse is down on the list, or the list moves. It watches the window's
// presses before any card takes them, so every button and the flick work as
// before, and only a lift the system reports ends the press: one made up by
// an overlay that takes the pointer does not.
class PosRowHold : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *rows READ rows WRITE setRows NOTIFY changed)
    // A ListView or Flickable.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)

public:
    explicit PosRowHold(QObject *parent = nullptr) : QObject(parent) {}
    ~PosRowHold() override;

    QObject *rows() const { return m_rows; }
    void setRows(QObject *rows);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void update();

private:
    void watchWindow();

    QPointer<QObject> m_rows;
    QPointer<QQuickItem> m_view;
    QPointer<QObject> m_window;
    bool m_pressed = false;
};
