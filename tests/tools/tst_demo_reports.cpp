#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

#include "demo_server/demo_branch.h"
#include "services/pos_api.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

// Day-end report slips printed from the demo server, as scripts/demo does.

class TestDemoReports : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    std::unique_ptr<DemoBranch> branch;
    std::unique_ptr<LoopbackPrinter> printer;
    PosSession session;

private slots:
    void init()
    {
        QVERIFY(preferences.renew());
        PosApi::resetProcessStateForTesting();
        branch = std::make_unique<DemoBranch>();
        QVERIFY(branch->listen());
        printer = std::make_unique<LoopbackPrinter>();
        UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
        PosApi api;
        session = posWait(api.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234"), branch->url()))
                      .session;
        PosOrderInput sale;
        sale.items = QJsonArray{QJsonObject{{"menu_item_id", 201}, {"quantity", 2},
                                            {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 5012}},
                                                                     QJsonObject{{"modifier_option_id", 5021}}}}},
                                QJsonObject{{"menu_item_id", 501}, {"variant_id", 5002}, {"quantity", 1}}};
        sale.orderType = QStringLiteral("dine_in");
        sale.terminalId = 11;
        sale.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 100}};
        posWait(api.createOrder(session, sale));
    }

    void cleanup()
    {
        branch.reset();
        printer.reset();
    }

    void everyReportPrints_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("sales summary") << "sales_summary" << QByteArray("SALES SUMMARY\n");
        QTest::newRow("item-wise") << "item_wise" << QByteArray("I002  Espresso (Double)              1      3.20\n");
        QTest::newRow("staff under its other name") << "staff" << QByteArray("STAFF SALES\n");
        QTest::newRow("voids as rows") << "voids" << QByteArray("No voids or cancellations");
    }

    void everyReportPrints()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, printed);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printThermalReport(today, today, session.serverUrl, session, type))),
                 QString());
        QTRY_COMPARE(printer->jobs().size(), 1);
        QVERIFY2(printer->jobs().first().contains(printed), printer->jobs().first().constData());
        QVERIFY(branch->unscriptedRequests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDemoReports)
#include "tst_demo_reports.moc"
