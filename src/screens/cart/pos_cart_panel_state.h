/*
 * Presents a PosController, which it does not own, to a view as bindable properties and invokable
 * actions. Except for the controller itself, the properties share the one changed() signal, so a
 * single emit makes the view read them all again. Values from the controller are held in an
 * Observed snapshot, while the search text, results and table rows are the panel's own. A
 * controller has to be set before the snapshot carries anything.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <optional>

class PosController;

// The ticket panel's header: order type, customer with its inline search,
// clear ticket, held banner, the one tables load and the discount action.
// It observes only the controller values it shows and re-announces itself
// only when one of them changed.
class PosCartPanelState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(bool lockServiceContext READ lockServiceContext WRITE setLockServiceContext NOTIFY changed)
    Q_PROPERTY(int searchDebounceMs READ searchDebounceMs WRITE setSearchDebounceMs NOTIFY changed)

    Q_PROPERTY(QString orderType READ orderType NOTIFY changed)
    Q_PROPERTY(QVariantList orderTypeSegments READ orderTypeSegments NOTIFY changed)
    Q_PROPERTY(QString lockedOrderTypeLabel READ lockedOrderTypeLabel NOTIFY changed)
    Q_PROPERTY(QString lockedOrderTypeIcon READ lockedOrderTypeIcon NOTIFY changed)
    Q_PROPERTY(bool showLockedTable READ showLockedTable NOTIFY changed)
    Q_PROPERTY(QString tableLabel READ tableLabel NOTIFY changed)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
    Q_PROPERTY(QString customerLabel READ customerLabel NOTIFY changed)
    Q_PROPERTY(bool canClear READ canClear NOTIFY changed)
    Q_PROPERTY(bool ticketOpen READ ticketOpen NOTIFY changed)
    Q_PROPERTY(bool heldBannerShown READ heldBannerShown NOTIFY changed)
    Q_PROPERTY(QString heldLabel READ heldLabel NOTIFY changed)
    Q_PROPERTY(QString heldBalance READ heldBalance NOTIFY changed)
    Q_PROPERTY(bool discountOffered READ discountOffered NOTIFY changed)
    Q_PROPERTY(bool discountApplied READ discountApplied NOTIFY changed)

    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(bool dropdownVisible READ dropdownVisible NOTIFY changed)
    Q_PROPERTY(QVariantList customerResults READ customerResults NOTIFY changed)
    Q_PROPERTY(bool showCreateAction READ showCreateAction NOTIFY changed)
    Q_PROPERTY(QString createActionLabel READ createActionLabel NOTIFY changed)
    Q_PROPERTY(bool tablesLoaded READ tablesLoaded NOTIFY changed)

public:
    explicit PosCartPanelState(QObject *parent = nullptr);
    ~PosCartPanelState() override;

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    void setController(PosController *controller);
    PosController *controller() const;
    bool lockServiceContext() const { return m_lockServiceContext; }
    void setLockServiceContext(bool locked);
    int searchDebounceMs() const { return m_searchDebounceMs; }
    void setSearchDebounceMs(int ms);

    QString orderType() const { return m_seen.orderType; }
    QVariantList orderTypeSegments() const;
    QString lockedOrderTypeLabel() const;
    QString lockedOrderTypeIcon() const;
    // A table belongs to dine-in orders; the other types have no table to show.
    bool showLockedTable() const { return m_seen.orderType == u"dine_in"; }
    QString tableLabel() const;
    bool hasCustomer() const;
    QString customerLabel() const;
    bool canClear() const;
    bool ticketOpen() const;
    // Not for a waiter's ticket that the kitchen already has: that one is not held.
    bool heldBannerShown() const;
    QString heldLabel() const;
    QString heldBalance() const;
    bool discountOffered() const;
    bool discountApplied() const { return m_seen.discountApplied; }

    bool searchOpen() const { return m_searchOpen; }
    bool searching() const { return m_searching; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Text made of spaces counts as empty, so the dropdown stays closed as it does for an empty
    // field.
    bool dropdownVisible() const { return m_searchOpen && !m_searchText.trimmed().isEmpty(); }
    QVariantList customerResults() const;
    // Creating a customer is not offered beside found rows or during a running search.
    bool showCreateAction() const { return dropdownVisible() && m_results.isEmpty() && !m_searching; }
    QString createActionLabel() const;
    // Stays false after a failed load, but becomes true after a successful one that brought no
    // tables.
    bool tablesLoaded() const { return m_tablesLoaded; }
    const QList<QJsonObject> &tableRows() const { return m_tableRows; }

    // The label of a table id against the panel's rows, then the waiter floor's.
    static QString tableLabelFor(std::optional<qint64> tableId, const QList<QJsonObject> &panelRows,
                                 const QList<QJsonObject> &floorRows);

    Q_INVOKABLE void selectOrderType(const QString &type);
    Q_INVOKABLE void toggleCustomerSearch();
    Q_INVOKABLE void chooseCustomer(int index);
    Q_INVOKABLE void createCustomerFromQuery();
    // Asks "Clear ticket?" first when there is something to clear.
    Q_INVOKABLE void clearTicket();
    Q_INVOKABLE void openDiscount();

signals:
    void controllerChanged();
    void changed();

private:
    // The controller values whose change the header must notice. A value that is shown but not
    // listed here would go stale, because onControllerChanged() emits nothing when two snapshots
    // are equal.
    struct Observed
    {
        // An empty optional means no such value, which differs from an empty text or an id of 0.
        std::optional<qint64> customerId;
        std::optional<QString> customerName;
        QString orderType;
        std::optional<qint64> tableId;
        std::optional<qint64> openOrderId;
        std::optional<QString> localHeldId;
        std::optional<QString> ticketLabel;
        bool sentWaiterTicket = false;
        double amountPaid = 0;
        qint64 itemCount = 0;
        bool discountApplied = false;
        QStringList allowedTypes;
        // The defaulted comparison covers every field, so a field added later takes part without
        // further work, provided observe() fills it.
        bool operator==(const Observed &) const = default;
    };

    Observed observe() const;
    void onControllerChanged();
    // What every rebuild starts: the delivery fallback and the one tables load.
    void rebuild();
    void scheduleTablesLoad();
    void fallBackFromDelivery();
    // Expects the query already trimmed: the answer is accepted only while the trimmed search text
    // equals it.
    void runSearch(QString query);
    void closeSearch();
    QString currency() const;

    // Becomes null by itself when the controller is destroyed, which is why the methods test it
    // before use.
    QPointer<PosController> m_controller;
    // Kept so that setController() can cut exactly this connection and no other.
    QMetaObject::Connection m_controllerConnection;
    // Holds defaults until a controller is first set: the order type is empty and there are no
    // segments.
    Observed m_seen;
    bool m_lockServiceContext = false;
    // In milliseconds, counted from the last edit of the text.
    int m_searchDebounceMs = 280;

    QList<QJsonObject> m_tableRows;
    bool m_tablesLoaded = false;
    bool m_tablesLoading = false;
    // Stays true after the attempt, successful or not, whereas m_tablesLoading goes back to false
    // when the load ends.
    bool m_tablesLoadTried = false;
    bool m_searchOpen = false;
    bool m_searching = false;
    // As typed, with its spaces; it is trimmed where it is used.
    QString m_searchText;
    QTimer m_searchTimer;
    // The positions in this list are the indexes that chooseCustomer() takes.
    QList<QJsonObject> m_results;
};
