#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "screens/cart/pos_row_model.h"
#include "services/pos_api.h"
#include "widgets/pos_standard_dialogs.h"

class PosAdminController;

// The tables and areas screen: everything it shows and does, over the
// shell's controller. The area filter is none (all), -1 (no area) or an area id.
class AdminTablesState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(bool showErrorPane READ showErrorPane NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasFilterBar READ hasFilterBar NOTIFY changed)
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The sections as rows updated in place: the list keeps its scroll over a reload.
    Q_PROPERTY(QObject *sectionModel READ sectionModel CONSTANT)
    Q_PROPERTY(QStringList statuses READ statuses CONSTANT)

public:
    // The values an editor closes with; none when it was cancelled.
    struct TableEdit
    {
        QString name;
        QString capacityText;
        std::optional<qint64> areaId;
        QString status;
    };
    struct Neighbours
    {
        // initial: name, capacity, areaId (-1 none), status, editing, areas [{id,name}]
        std::function<QCoro::Task<std::optional<TableEdit>>(QVariantMap initial)> editTable;
        // initial: name, editing; answers the name
        std::function<QCoro::Task<std::optional<QString>>(QVariantMap initial)> editArea;
        std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;

        static Neighbours standard();
    };

    static const QStringList &tableStatuses();
    // The capacity a text gives: a whole number, trimmed; none otherwise.
    static std::optional<qint64> parseCapacity(const QString &text);
    static PosJsonBody createTableBody(const TableEdit &edit);
    // A capacity text that is neither blank nor a whole number keeps the stored one.
    static PosJsonBody updateTableBody(const TableEdit &edit, std::optional<qint64> storedCapacity);

    explicit AdminTablesState(PosAdminController *controller = nullptr, QObject *parent = nullptr);
    AdminTablesState(PosAdminController *controller, Neighbours neighbours, QObject *parent = nullptr);
    ~AdminTablesState() override;

    void dispose();

    QObject *controllerObject() const;
    bool showSpinner() const;
    bool showErrorPane() const;
    bool isEmpty() const;
    bool canManage() const;
    bool busy() const;
    bool loading() const;
    QString error() const;
    bool hasFilterBar() const;
    QVariantList filterChips() const;
    QVariantList sections() const;
    QObject *sectionModel() { return &m_sectionModel; }
    QStringList statuses() const { return tableStatuses(); }
    std::optional<qint64> filter() const { return m_filter; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clearError();
    // "all", "none" or an area id in decimal.
    Q_INVOKABLE void setFilter(const QString &key);
    // tableId -1: a new table; presetArea -1: none.
    Q_INVOKABLE void editTable(qint64 tableId, qint64 presetArea);
    Q_INVOKABLE void editArea(qint64 areaId);
    Q_INVOKABLE void deleteTable(qint64 tableId);
    Q_INVOKABLE void deleteArea(qint64 areaId);
    Q_INVOKABLE void changeStatus(qint64 tableId, const QString &status);
    // A card menu's value: "edit", "delete" or "status:" + a status; presetArea
    // is the area of the card's section (-1 none), for a table that names none.
    Q_INVOKABLE void tableMenuChosen(qint64 tableId, const QString &value, qint64 presetArea = -1);

    QCoro::Task<void> editTableAsync(std::optional<qint64> tableId, std::optional<qint64> presetArea);
    QCoro::Task<void> editAreaAsync(std::optional<qint64> areaId);
    QCoro::Task<void> deleteTableAsync(qint64 tableId);
    QCoro::Task<void> deleteAreaAsync(qint64 areaId);

signals:
    void changed();

private:
    std::optional<AdminTable> findTable(qint64 id) const;
    std::optional<AdminTableArea> findArea(qint64 id) const;
    QVariantMap tableRow(const AdminTable &table) const;
    void runDetached(QCoro::Task<void> task);

    QPointer<PosAdminController> m_controller;
    Neighbours m_neighbours;
    std::optional<qint64> m_filter;
    bool m_disposed = false;
    PosRowModel m_sectionModel{{QStringLiteral("row")}};
};
