#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "support/fake_pos_server.h"

// A restaurant server that keeps state, for running the app on one machine and
// for the integration tests: staff sign-in with bearer tokens, device pairing,
// POS PINs, the branch bootstrap, shifts, tables and orders priced with the
// branch's taxes and service charge. Orders live in memory and are created once
// per "Idempotency-Key". The sample data is in demo_sample_data.h.
class DemoBranch : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Status polls of a pairing before it is approved.
        int pairingApprovalPolls = 3;
        // Orders need an open shift; the register is blocked without one.
        bool requireShiftForPos = false;
        // Items on the menu; at or below the sample's size, the sample menu.
        int menuItems = 0;
        // How long a round sent by a waiter takes to be preparing, then ready.
        qint64 kitchenPreparingAfterMs = 8000;
        qint64 kitchenReadyAfterMs = 20000;
        // The bootstrap and sync replies announce a newer build (demo_updates).
        bool announceUpdate = false;
        // The clock that weekly hours and menu time slots are read against
        // (in each branch's timezone); the machine's when unset.
        std::function<QDateTime()> clock;
    };

    explicit DemoBranch(QObject *parent = nullptr);
    explicit DemoBranch(const Options &options, QObject *parent = nullptr);
    ~DemoBranch() override;

    // Port 0 takes a free port.
    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    quint16 port() const;
    QString url() const; // "http://127.0.0.1:<port>"

    // The HTTP side, with its record of requests.
    FakePosServer &server();

    // Every order created, in creation order, as the server answers it.
    QList<QJsonObject> orders() const;
    int orderCount() const;

    // Requests that no route answered ("METHOD path"), oldest first: each is
    // a gap in the demo, answered 404 "No scripted reply".
    QStringList unscriptedRequests() const;

    // The signed-in sessions (bearer tokens with their staff member and
    // branch), so that a demo server started again keeps them and a
    // restarted app stays signed in. Entries that name no known staff member
    // or branch are skipped.
    QJsonObject sessions() const;
    void restoreSessions(const QJsonObject &saved);

    // Orders (held tickets among them, with the kitchen's progress on their
    // lines), their payments, the tables' statuses and the counters behind
    // order numbers, tokens and shifts, so that a demo server started again
    // goes on where the last one stopped instead of numbering from 1001
    // again. restoreState() expects a server that has taken no order yet.
    QJsonObject savedState() const;
    void restoreState(const QJsonObject &saved);

signals:
    void unscriptedRequest(const QString &request);
    // A sign-in, sign-out or branch switch changed sessions().
    void sessionsChanged();

private:
    struct State;
    FakePosServer m_server;
    std::unique_ptr<State> m_state;
};
