#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

class PosController;
class PosRegisterActions;
Q_MOC_INCLUDE("providers/pos_controller.h")
Q_MOC_INCLUDE("screens/register/more/pos_register_actions.h")

// One printable day-end report: the "type" sent to the report endpoint.
struct DayEndReportType
{
    QString key;
    QString title;
    QString description;
    QString icon;
};

// The seven report types, always in this order, with their looked-up texts.
QList<DayEndReportType> dayEndReportTypes();

// Prints one report type; fails when nothing was printed (its owner shows why).
using DayEndPrint = std::function<QCoro::Task<void>(QString reportType)>;

// The printing state of the day-end list and of the handheld reports tab:
// at most one report prints at a time. The tab also keeps its mode (view or
// print). Without a print function set, the register actions given print.
class DayEndReportsState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList types READ types CONSTANT)
    Q_PROPERTY(QString printingKey READ printingKey NOTIFY changed)
    Q_PROPERTY(bool printing READ printing NOTIFY changed)
    Q_PROPERTY(bool sidePanel READ sidePanel WRITE setSidePanel NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(PosRegisterActions *actions READ actions WRITE setActions NOTIFY changed)

public:
    explicit DayEndReportsState(QObject *parent = nullptr);
    ~DayEndReportsState() override;

    void setPrint(DayEndPrint print) { m_print = std::move(print); }

    QVariantList types() const;
    QString printingKey() const { return m_printingKey; }
    bool printing() const { return !m_printingKey.isEmpty(); }
    bool sidePanel() const { return m_sidePanel; }
    void setSidePanel(bool on);
    // "view" (the reports page) or "print" (the list).
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    PosRegisterActions *actions() const;
    void setActions(PosRegisterActions *actions);

    // Prints one type unless one prints already; true when it printed.
    QCoro::Task<bool> printAsync(QString key);
    // From QML: the failure was shown by the print function's owner.
    Q_INVOKABLE void print(const QString &key);

signals:
    void changed();
    // A report was printed: the list closes.
    void printed();

private:
    DayEndPrint m_print;
    QPointer<QObject> m_actions;
    QString m_printingKey;
    QString m_mode = QStringLiteral("view");
    bool m_sidePanel = false;
};

// Opens the day-end list from QML (the work-mode picker's Reports tile).
class DayEndReportsOpener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void open(PosController *controller);
};

class DayEndReportsSheet
{
public:
    // Shows the day-end list (side panel from 960 px, else a bottom sheet,
    // decided once) and completes when it closes.
    static QCoro::Task<void> open(DayEndPrint onPrint);
    // The same with the register's printing of today's report for the
    // controller's session, with its toasts.
    static QCoro::Task<void> openFor(PosController *controller);
    // Callback form of open.
    static void show(DayEndPrint onPrint, std::function<void()> closed);
};
