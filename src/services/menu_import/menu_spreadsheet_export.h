#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the menu export writes besides the active, available items.
struct MenuExportOptions
{
    bool includeInactiveCategories = true;
    bool includeUnavailableItems = true;
    bool includeVariants = true;
    bool includeModifiers = true;
    bool includeEmptyCategories = false;
};

#include <array>
#include <initializer_list>
#include <utility>

// One spreadsheet row: per column a text, a number, a boolean or nothing.
// Read and written by column name; names that are no column are ignored.
class MenuSheetRow
{
public:
    static constexpr int columnCount = 23;

    MenuSheetRow() = default;
    MenuSheetRow(std::initializer_list<std::pair<QString, QVariant>> values);

    QVariant value(const QString &column) const;
    void insert(const QString &column, const QVariant &value);
    const QVariant &at(int column) const { return m_cells[size_t(column)]; }
    void set(int column, QVariant value) { m_cells[size_t(column)] = std::move(value); }

private:
    std::array<QVariant, columnCount> m_cells;
};

// The one spreadsheet layout of a menu: 23 columns, one row per category,
// item, variant or modifier option; written as CSV or as an XLSX workbook.
class MenuSpreadsheetExport
{
public:
    static const QStringList &columns();
    static bool isNumberColumn(const QString &column);
    static int columnIndex(const QString &column); // -1: no column

    // Throws JsonFormatError when the menu has no "categories" list.
    static QList<MenuSheetRow> rows(const QJsonObject &menu, const MenuExportOptions &options);
    static QByteArray csv(const QList<MenuSheetRow> &rows);
    static QByteArray excel(const QList<MenuSheetRow> &rows);

    // A value as a cell's text; decimals keep ".0" on whole values (20.0).
    static QString cellText(const QVariant &value);
    // The shortest form of a decimal that reads back the same, "20.0", "12.5", "1e+21".
    static QString decimalText(double value);
};
