#pragma once

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include "support/qml_warning_capture.h"
#include "support/quick_items.h"
#include "theme/pos_qml_setup.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_row_hold.h"
#include "widgets/pos_shadow_item.h"

// An engine with the kit installed and one shown window, for tests that load
// screens from inline QML and fail on any warning.
class QmlScreenHarness
{
protected:
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QList<QObject *> made;

    static constexpr const char *qmlHeader =
        "import QtQuick\nimport Kovra.Kit\nimport \"qrc:/widgets\"\nimport \"qrc:/screens\"\n";

    // Call first in initTestCase; register screen types and context properties after it.
    bool startQml(QObject *owner)
    {
        posUseMaterialStyle();
        previousHandler = qInstallMessageHandler(captureHandler);
        engine = new QQmlEngine(owner);
        installPosQml(*engine);
        QObject::connect(engine, &QQmlEngine::warnings, owner, [](const QList<QQmlError> &errors) {
            for (const QQmlError &e : errors)
                capturedWarnings << e.toString();
        });
        // Tests close surfaces from code and tap on at once: no tap is caught
        // after a close unless a test asks for it.
        PosOverlayPresenter::instance()->setTapCatch({std::chrono::milliseconds(150), std::chrono::milliseconds(0)});
        window = new QQuickWindow();
        window->resize(1280, 800);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    void stopQml()
    {
        qDeleteAll(made);
        made.clear();
        delete window;
        window = nullptr;
        qInstallMessageHandler(previousHandler);
    }

    // For init(): no screens left over, light theme, no warnings yet.
    void resetScreens()
    {
        qDeleteAll(made);
        made.clear();
        PosTheme::setBrightness(PosBrightness::light);
        QCoreApplication::processEvents();
        capturedWarnings.clear();
    }

    // Loads body in the given theme and fails on any warning, also one that
    // shows only after the first frames.
    void expectCleanLoad(const QByteArray &body, QSize size, bool dark)
    {
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        QQuickItem *item = load(body, size);
        QVERIFY2(item, qPrintable(capturedWarnings.join('\n')));
        QVERIFY(nextFrame() && nextFrame());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A load test's table: each body at its size, in the light and the dark
    // theme (columns "qml", "size", "dark"); runCleanLoadRow() runs one row.
    static void addCleanLoadRows(const QList<std::pair<QByteArray, QSize>> &parts)
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const auto &[qml, size] : parts) {
            for (bool dark : {false, true}) {
                QTest::addRow("%s %dx%d %s", qml.mid(qml.lastIndexOf('\n') + 1).left(30).constData(), size.width(),
                              size.height(), dark ? "dark" : "light")
                    << qml << size << dark;
            }
        }
    }

    void runCleanLoadRow()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(qml, size, dark);
    }

    QQuickItem *load(const QByteArray &body, QSize size)
    {
        window->resize(size);
        QQmlComponent component(engine);
        component.setData(QByteArray(qmlHeader) + body + "\n", QUrl("qrc:/test/Screen.qml"));
        if (component.isError()) {
            for (const QQmlError &e : component.errors())
                capturedWarnings << e.toString();
            return nullptr;
        }
        QObject *object = component.beginCreate(engine->rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item) {
            item->setParentItem(window->contentItem());
            item->setSize(size);
        }
        component.completeCreate();
        made << object;
        return item;
    }

    // The first visible item of that name (under the given item, else in the
    // whole window), breadth first.
    QQuickItem *find(const QString &objectName, QQuickItem *under = nullptr) const
    {
        QList<QQuickItem *> queue{under ? under : window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == objectName && item->isVisible())
                return item;
            queue << item->childItems();
        }
        return nullptr;
    }

    static bool entrancesDone(QQuickItem *under) { return ::entrancesDone(under); }
    bool nextFrame() const { return ::nextFrame(window); }
    // Nothing in the window (or under the item) moves any more; see quick_items.h.
    bool atRest(QQuickItem *under = nullptr) const { return ::atRest(under ? under : window->contentItem()); }

    // Every row hold shown in the window (the objects that keep a list's
    // cards in place and let a card act only once it has stood still).
    QList<PosRowHold *> rowHolds() const
    {
        QList<PosRowHold *> holds;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            holds << item->findChildren<PosRowHold *>(Qt::FindDirectChildrenOnly);
            queue << item->childItems();
        }
        return holds;
    }

    // A press at the item's centre would act: no list holds back a card there
    // that moved a moment ago. Wait for this before tapping what a list re-sorted.
    bool standsStill(QQuickItem *item) const
    {
        if (!item)
            return false;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QList<PosRowHold *> holds = rowHolds();
        return std::all_of(holds.begin(), holds.end(), [&](PosRowHold *hold) { return hold->standsStill(at); });
    }

    // Turns the mouse wheel over the list a notch at a time until it rests
    // at its end, as a person scrolls.
    bool wheelToEnd(QQuickItem *list)
    {
        static qint64 wheelTime = 1000;
        const QPointF over = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        for (int turn = 0; turn < 60 && !list->property("atYEnd").toBool(); ++turn) {
            const qreal lastY = list->property("contentY").toReal();
            QWheelEvent notch(over, window->mapToGlobal(over), QPoint(), QPoint(0, -360), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            notch.setTimestamp(ulong(wheelTime += 500));
            QCoreApplication::sendEvent(window, &notch);
            // Each notch moves the list until it stops at its end.
            if (!QTest::qWaitFor([&] {
                    return list->property("contentY").toReal() != lastY || list->property("atYEnd").toBool();
                }) || !QTest::qWaitFor([&] { return !list->property("moving").toBool(); }))
                return false;
        }
        return list->property("atYEnd").toBool();
    }

    void tap(QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Keys stamped as the window system stamps them, a gap (ms) after the
    // last, so that a scanner's burst keeps its pace however slowly a loaded
    // machine delivers it. As the window system does, a press is offered to
    // the shortcuts first.
    qint64 keyStamp = qint64(1) << 40;
    void stampedKey(int k, const QString &text, qint64 gap)
    {
        keyStamp += gap;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(window, ulong(keyStamp), k, Qt::NoModifier, text))
                continue;
            QKeyEvent event(type, k, Qt::NoModifier, text);
            event.setTimestamp(quint64(keyStamp));
            QCoreApplication::sendEvent(window, &event);
        }
    }

    // A PosShadow item's shadows as "dx,dy,blur,#aarrggbb" joined by "; "
    // (empty for anything else), to compare with what a design asks for.
    static QString shadowsText(QQuickItem *item)
    {
        QStringList out;
        if (auto *shadow = qobject_cast<PosShadowItem *>(item)) {
            for (const PosShadow &s : shadow->shadowValues())
                out << QStringLiteral("%1,%2,%3,%4").arg(s.dx).arg(s.dy).arg(s.blur).arg(s.color.name(QColor::HexArgb));
        }
        return out.join(QStringLiteral("; "));
    }

    // Scrolls the page that holds the item to its end and tells whether the
    // item then lies wholly inside the visible page, clear of its bottom
    // edge: a card that is cut off, or flat against the edge, fails.
    static bool reachableByScrolling(QQuickItem *item)
    {
        QQuickItem *page = item ? item->parentItem() : nullptr;
        while (page && !page->inherits("QQuickFlickable"))
            page = page->parentItem();
        if (!page)
            return false;
        const qreal end = std::max<qreal>(0, page->property("contentHeight").toReal() - page->height());
        page->setProperty("contentY", end);
        QCoreApplication::processEvents();
        const QRectF shown = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return shown.adjusted(0, 0, 0, -8).contains(rect);
    }
};
