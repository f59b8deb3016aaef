#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/pos_daily_report.h"

class PosController;
class PosRowModel;
Q_MOC_INCLUDE("providers/pos_controller.h")

// The reports page: one kind of figures over one date range, loaded through
// the report loader and remembered per server, restaurant, branch, kind and
// range for the whole run. The latest load wins: an older load's partial
// figures, result or series are neither shown nor remembered.
class PosViewReportsPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QStringList kindLabels READ kindLabels CONSTANT)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int mixTab READ mixTab WRITE setMixTab NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The sections as rows ("type", "part") updated in place, so a section's
    // view (the insights card with its result) outlives new figures.
    Q_PROPERTY(QObject *sectionRows READ sectionRows CONSTANT)
    Q_PROPERTY(QDate fromDate READ fromDate NOTIFY changed)
    Q_PROPERTY(QDate toDate READ toDate NOTIFY changed)
    Q_PROPERTY(QDate today READ today NOTIFY changed)

public:
    enum Kind { overview, sales, staff, discounts, category, item, tax, voids };
    Q_ENUM(Kind)

    // What a load needs; tests put their own source and clock in.
    using SourceReader = std::function<std::optional<PosReportSource>()>;
    using Clock = std::function<QDate()>;

    explicit PosViewReportsPageState(QObject *parent = nullptr);
    ~PosViewReportsPageState() override;

    PosController *controller() const;
    void setController(PosController *controller);
    void setSourceReader(SourceReader reader) { m_source = std::move(reader); }
    void setClock(Clock clock);

    QStringList kindLabels() const;
    int kind() const { return m_kind; }
    QString preset() const { return m_preset; }
    QString rangeLabel() const;
    bool loading() const { return m_loading; }
    QString errorText() const;
    int mixTab() const { return m_mixTab; }
    void setMixTab(int tab);
    QVariantList sections() const;
    QObject *sectionRows() const;
    QDate fromDate() const { return m_from; }
    QDate toDate() const { return m_to; }
    QDate today() const { return m_today(); }
    QString period() const;
    QString cacheKey() const;
    const std::optional<PosViewReportData> &report() const { return m_report; }
    const QList<PosDayRevenue> &revenueDays() const { return m_days; }
    const QList<PosStatusCount> &statusCounts() const { return m_statuses; }
    int loadGeneration() const { return m_generation; }

    // Money on this page: the currency's symbol, two decimals, no grouping.
    QString money(double amount) const;

    Q_INVOKABLE void selectKind(int kind);
    Q_INVOKABLE void applyPreset(const QString &key);
    Q_INVOKABLE void applyCustom(const QDate &from, const QDate &to);
    Q_INVOKABLE void refresh();
    // The first load, after the page's first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose() { m_disposed = true; }

    QCoro::Task<void> load();
    // Shows figures as if loaded (pictures); no load runs.
    void showPreview(int kind, const PosViewReportData &report, const QList<PosDayRevenue> &days,
                     const QList<PosStatusCount> &statuses);

    static QStringList reportKindsOf(Kind kind);
    // Forgets every remembered view (tests).
    static void clearCache();

signals:
    void changed();

private:
    void showCached();
    void remember();
    void runLoad();
    QString currencyCode() const;
    std::optional<PosReportSource> source() const;

    void updateSectionRows();

    QPointer<PosController> m_controller;
    PosRowModel *m_sectionRows = nullptr;
    SourceReader m_source;
    Clock m_today;
    int m_kind = overview;
    QDate m_from;
    QDate m_to;
    QString m_preset = QStringLiteral("today");
    bool m_loading = true;
    int m_generation = 0;
    std::optional<PosViewReportData> m_report;
    QList<PosDayRevenue> m_days;
    QList<PosStatusCount> m_statuses;
    int m_mixTab = 0;
    bool m_disposed = false;
    // The source of the figures on show, part of the cache key.
    QString m_scope;
};
