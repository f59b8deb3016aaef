/*
 * Declares the state behind the table picker dialog: the table lists, the loading flags and the
 * pick. The lists change through apply(), which the constructor and refresh() both use, and one
 * signal, changed(), covers every property that can change. The pick is kept apart from
 * currentTableId, which stays at what the ticket had on opening.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

#include <optional>

class PosController;

// The table picker: areas and tables without area from the controller's last
// tables payload, refreshed once from the server; a tap picks a table.
class TablePickerSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList areas READ areas NOTIFY changed)
    Q_PROPERTY(QVariantList tablesWithoutArea READ tablesWithoutAreaList NOTIFY changed)
    Q_PROPERTY(bool showOtherCaption READ showOtherCaption NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariant currentTableId READ currentTableId CONSTANT)
    Q_PROPERTY(bool noTableSelected READ noTableSelected CONSTANT)

public:
    struct Pick
    {
        // Empty when "no table" was picked, or when the tapped table had no readable id.
        std::optional<qint64> id;
        std::optional<QString> name;
    };

    TablePickerSheetState(PosController *controller, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    // caption (upper case), tables; only areas with tables.
    QVariantList areas() const;
    QVariantList tablesWithoutAreaList() const;
    bool showOtherCaption() const;
    // False while loading, so the view does not report a lack of tables before the first answer.
    bool empty() const { return !m_loading && areas().isEmpty() && m_withoutArea.isEmpty(); }
    QVariant currentTableId() const;
    bool noTableSelected() const { return !m_currentTableId.has_value(); }

    void apply(const QJsonObject &payload);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pickTable(const QVariantMap &table);
    Q_INVOKABLE void pickNone();
    const std::optional<Pick> &pick() const { return m_pick; }

signals:
    void changed();
    void picked();

private:
    QPointer<PosController> m_controller;
    // Read once in the constructor, which is why the two properties based on it are CONSTANT.
    std::optional<qint64> m_currentTableId;
    QList<QJsonObject> m_areas;
    QList<QJsonObject> m_withoutArea;
    // Stays true until a payload is at hand or the first refresh ends, also when that refresh
    // fails.
    bool m_loading = true;
    bool m_refreshing = false;
    // Unset until a tap; a later tap replaces an earlier one.
    std::optional<Pick> m_pick;
};
