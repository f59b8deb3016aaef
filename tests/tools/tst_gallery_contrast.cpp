// The gallery's contrast check, run on small pictures: it finds selected
// text that does not read on its selection, and the app's own fields pass it
// in both themes.
#include <QtTest>

#include <QImage>
#include <QQuickWindow>
#include <QTextStream>

#include "gallery/contrast_audit.h"
#include "support/qml_screen_harness.h"

class TestGalleryContrast : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    // The audit's lines for what the QML shows, in the given theme.
    QStringList audit(const QByteArray &qml, bool dark)
    {
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        window->setColor(PosTheme::canvas());
        qDeleteAll(made);
        made.clear();
        // With the window's Material colours, as the app and the gallery set them.
        QQuickItem *item = load("import QtQuick.Controls\nimport \"qrc:/screens/payment\"\nimport \"qrc:/theme\"\n"
                                "Item { anchors.fill: parent; PosWindowMaterial {}\n" + qml + "\n}",
                                QSize(420, 200));
        if (!item)
            return {QStringLiteral("load failed")};
        if (!atRest())
            return {QStringLiteral("never came to rest")};
        const QImage image = window->grabWindow();
        if (image.isNull())
            return {QStringLiteral("no picture")};
        QString lines;
        QTextStream out(&lines);
        auditGalleryContrast(*window, image, QStringLiteral("scene"), dark, out);
        return lines.split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() { QVERIFY(startQml(this)); }
    void cleanupTestCase() { stopQml(); }
    void init() { resetScreens(); }

    void selectedTextMustReadOnItsSelection_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<int>("failures");
        // White on a pale peach: what Material's fields drew in the dark theme.
        QTest::newRow("pale selection, white text")
            << QByteArray("Rectangle { anchors.fill: parent; color: 'white'; TextInput { x: 20; y: 20; width: 200; text: 'Paneer';"
                          " color: 'black'; selectionColor: '#FDBA74'; selectedTextColor: 'white' } }")
            << 1;
        QTest::newRow("text field") << QByteArray("Rectangle { anchors.fill: parent; color: Theme.surface; TextField { x: 20; y: 20; width: 200; text: 'Paneer' } }") << 0;
        QTest::newRow("money field") << QByteArray("Rectangle { anchors.fill: parent; color: Theme.surface; MoneyField { x: 20; y: 20; width: 200; text: '12.50' } }") << 0;
        QTest::newRow("text area") << QByteArray("Rectangle { anchors.fill: parent; color: Theme.surface; TextArea { x: 20; y: 20; width: 200; text: 'Less spicy' } }") << 0;
    }

    void selectedTextMustReadOnItsSelection()
    {
        QFETCH(QByteArray, qml);
        QFETCH(int, failures);
        for (bool dark : {false, true}) {
            const QStringList lines = audit(qml, dark);
            const QStringList selected = lines.filter(QStringLiteral("(selected)"));
            QVERIFY2(selected.size() == failures, qPrintable((dark ? "dark: " : "light: ") + lines.join('\n')));
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

QTEST_MAIN(TestGalleryContrast)
#include "tst_gallery_contrast.moc"
