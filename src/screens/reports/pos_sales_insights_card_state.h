/*
 * Gives QML one object to bind the sales insights card to. The setters, generate and showResult
 * change the private state and emit changed, the single notify signal behind the properties that
 * can change, so one emit makes QML read them all again. The report is kept as raw JSON.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

class PosApi;
class PosController;
Q_MOC_INCLUDE("providers/pos_controller.h")

// The sales insights card: one request at a time for the chosen timeframe,
// the server's report laid out as headline, figures and sections.
class PosSalesInsightsCardState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString timeframe READ timeframe WRITE setTimeframe NOTIFY changed)
    Q_PROPERTY(int timeframeIndex READ timeframeIndex WRITE setTimeframeIndex NOTIFY changed)
    Q_PROPERTY(QStringList timeframeLabels READ timeframeLabels CONSTANT)
    Q_PROPERTY(bool generating READ generating NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit PosSalesInsightsCardState(QObject *parent = nullptr);
    ~PosSalesInsightsCardState() override;

    PosController *controller() const;
    void setController(PosController *controller);
    QString timeframe() const { return m_timeframe; }
    void setTimeframe(const QString &timeframe);
    int timeframeIndex() const;
    void setTimeframeIndex(int index);
    QStringList timeframeLabels() const;
    bool generating() const { return m_generating; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasResult() const { return m_result.has_value(); }
    QString headline() const;
    QVariantList stats() const;
    QVariantList sections() const;

    // Shows a report as if the server had answered it (pictures).
    Q_INVOKABLE void showResult(const QVariantMap &report);

    // Completes once the answer or the failure is stored; failures end up in errorText instead of
    // being thrown.
    QCoro::Task<void> generateAsync();
    Q_INVOKABLE void generate();
    // Makes a running request drop its answer; the state held so far stays readable.
    Q_INVOKABLE void dispose() { m_disposed = true; }

signals:
    void changed();

private:
    // Turns null by itself when the controller is destroyed; a request then fails as not signed
    // in.
    QPointer<PosController> m_controller;
    PosApi *m_api = nullptr;
    // Has to be one of the timeframes in the .cpp file, otherwise timeframeIndex gives -1.
    QString m_timeframe = QStringLiteral("month");
    bool m_generating = false;
    bool m_disposed = false;
    // Cleared when a new request starts, so an old failure does not show while it runs.
    std::optional<QString> m_error;
    std::optional<QJsonObject> m_result;
};
