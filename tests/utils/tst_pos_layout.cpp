/*
 * Checks the layout arithmetic of the register screen: desktop panel widths, menu grid columns and
 * card proportions, and the card extent on handhelds. Each test takes its rows from the _data
 * function of the same name, whose columns hold both inputs and expected results. Many rows sit in
 * pairs on either side of a breakpoint, such as 1100 and 1101, so a shifted limit or a changed
 * comparison fails right there.
 */
#include <QtTest>

#include "utils/pos_layout.h"

class TestPosLayout : public QObject
{
    Q_OBJECT

private slots:
    // In these rows split follows dockOpen, even where the dock width is 0 and the open dock
    // therefore has no column of its own.
    void desktopPanels_data()
    {
        QTest::addColumn<bool>("railOnLeft");
        QTest::addColumn<bool>("dockOpen");
        QTest::addColumn<bool>("shortWindow");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("dockWidth");
        QTest::addColumn<double>("cartWidth");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("split");
        QTest::newRow("1920 closed") << true << false << false << 1920.0 << 0.0 << 472.0 << false << false;
        QTest::newRow("1920 open") << true << true << false << 1920.0 << 300.0 << 420.0 << true << true;
        QTest::newRow("1366 closed") << true << false << false << 1366.0 << 0.0 << 472.0 << false << false;
        QTest::newRow("1366 open") << true << true << false << 1366.0 << 262.808 << 420.0 << true << true;
        QTest::newRow("1280 open") << true << true << false << 1280.0 << 250.0 << 390.0 << true << true;
        QTest::newRow("1101 closed") << true << false << false << 1101.0 << 0.0 << 472.0 << false << false;
        // One pixel less than the row before turns the closed layout from a 472 px cart into a
        // compact one of 320 px; 1100 itself belongs to the compact side.
        QTest::newRow("1100 closed") << true << false << false << 1100.0 << 0.0 << 320.0 << true << false;
        QTest::newRow("1024 closed") << true << false << false << 1024.0 << 0.0 << 320.0 << true << false;
        QTest::newRow("1024 rail on top, open") << false << true << false << 1024.0 << 0.0 << 400.0 << false << true;
        QTest::newRow("1024 short, open") << true << true << true << 1024.0 << 0.0 << 400.0 << false << true;
        // Compact does not imply narrow: a short window makes the cart compact at its full 472 px.
        QTest::newRow("short and closed is compact") << false << false << true << 1600.0 << 0.0 << 472.0 << true
                                                     << false;
        QTest::newRow("1149 open gets no column") << true << true << false << 1149.0 << 0.0 << 400.0 << false << true;
        QTest::newRow("1150 open gets its column") << true << true << false << 1150.0 << 250.0 << 312.0 << true
                                                   << true;
        // The cart keeps its 320 px minimum even when the window is narrower than that.
        QTest::newRow("narrow: nothing left, minimum") << true << false << false << 200.0 << 0.0 << 320.0 << true
                                                       << false;
    }

    void desktopPanels()
    {
        QFETCH(bool, railOnLeft);
        QFETCH(bool, dockOpen);
        QFETCH(bool, shortWindow);
        QFETCH(double, width);
        const PosDesktopPanelLayout layout = resolvePosDesktopPanelLayout(railOnLeft, dockOpen, shortWindow, width);
        // QTEST compares with the named column and allows doubles only a tiny relative error, so
        // widths such as 262.808 must be given exactly, not rounded.
        QTEST(layout.kitchenDockWidth, "dockWidth");
        QTEST(layout.cartWidth, "cartWidth");
        QTEST(layout.compactCart, "compact");
        QTEST(layout.split, "split");
    }

    void gridAspect_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // A ratio of -1 means that the row checks the column count alone.
        QTest::addColumn<double>("imagesRatio");
        QTest::newRow("1400") << 1400.0 << 6 << 0.9582;
        QTest::newRow("1040") << 1040.0 << 6 << 0.8563;
        // At 1040 a sixth column starts and the cards get narrower, so the ratio falls from 0.9191
        // here to 0.8563 there.
        QTest::newRow("1039") << 1039.0 << 5 << 0.9191;
        QTest::newRow("860") << 860.0 << 5 << -1.0;
        QTest::newRow("859") << 859.0 << 4 << -1.0;
        QTest::newRow("700") << 700.0 << 4 << 0.8567;
        QTest::newRow("540") << 540.0 << 4 << -1.0;
        QTest::newRow("539") << 539.0 << 3 << -1.0;
        QTest::newRow("400") << 400.0 << 3 << 0.7476;
        QTest::newRow("380") << 380.0 << 3 << -1.0;
        QTest::newRow("379") << 379.0 << 2 << -1.0;
    }

    void gridAspect()
    {
        QFETCH(double, width);
        QFETCH(double, imagesRatio);
        QTEST(posMenuGridColumns(width), "columns");
        // The expected ratios have four decimals, so the tolerance is half a unit of the last one.
        if (imagesRatio > 0)
            QVERIFY2(qAbs(posMenuGridChildAspectRatio(true, width) - imagesRatio) < 0.00005,
                     qPrintable(QString::number(posMenuGridChildAspectRatio(true, width), 'f', 6)));
        // Without images the ratio is the same at every width.
        QVERIFY(qAbs(posMenuGridChildAspectRatio(false, width) - 1 / 0.9) < 1e-9);
    }

    void handheldExtent_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("extent");
        QTest::newRow("220") << 220.0 << 1.0 << 164.6;
        // Only part of the extent grows with the text: a scale of 1.3 adds 13.68 to 164.6, where
        // scaling the whole card would add 49.38.
        QTest::newRow("220 large text") << 220.0 << 1.3 << 178.28;
        QTest::newRow("390") << 390.0 << 1.0 << 203.236;
        QTest::newRow("599") << 599.0 << 1.0 << 250.736;
    }

    void handheldExtent()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(double, extent);
        QVERIFY2(qAbs(handheldMenuCardExtent(width, scale) - extent) < 0.001,
                 qPrintable(QString::number(handheldMenuCardExtent(width, scale), 'f', 4)));
    }
};

// No application object is created, so a helper that comes to need one cannot be tested here as it
// stands.
QTEST_APPLESS_MAIN(TestPosLayout)
#include "tst_pos_layout.moc"
