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
#include <memory>
#include <initializer_list>
#include <utility>

// One cell: nothing, a text, a whole number, a decimal or a boolean.
struct MenuCell
{
    enum class Kind : quint8 { none, text, integer, decimal, boolean };
    Kind kind = Kind::none;
    bool flag = false;
    qint64 integer = 0;
    double decimal = 0;
    QString text;

    static MenuCell fromVariant(const QVariant &value);
    QVariant toVariant() const;
};

// One spreadsheet row: per column a text, a number, a boolean or nothing.
// Read and written by column name; names that are no column are ignored.
// The cells sit in five parts (category, item, variant, modifier, option):
// rows of one item share its category and item parts instead of copying them,
// and a part is copied only when a row sharing it is changed.
class MenuSheetRow
{
public:
    static constexpr int columnCount = 23;
    static constexpr int partCount = 5;
    // First column of each part, and the end.
    static constexpr std::array<int, partCount + 1> partStart{0, 3, 10, 14, 20, columnCount};

    MenuSheetRow() = default;
    MenuSheetRow(std::initializer_list<std::pair<QString, QVariant>> values);

    QVariant value(const QString &column) const;
    void insert(const QString &column, const QVariant &value);
    const MenuCell &at(int column) const;
    void set(int column, MenuCell cell);

    static int partOf(int column);
    // Rows holding the same part have the same id; null when all its cells are empty.
    const void *partId(int part) const { return m_parts[size_t(part)].get(); }
    void sharePart(int part, const MenuSheetRow &from) { m_parts[size_t(part)] = from.m_parts[size_t(part)]; }

private:
    struct Part
    {
        std::array<MenuCell, 7> cells;
    };
    std::array<std::shared_ptr<Part>, partCount> m_parts;
};
Q_DECLARE_TYPEINFO(MenuCell, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MenuSheetRow, Q_RELOCATABLE_TYPE);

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
    static QString cellText(const MenuCell &cell);
    // The shortest form of a decimal that reads back the same, "20.0", "12.5", "1e+21".
    static QString decimalText(double value);
};
