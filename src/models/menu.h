#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// A record's texts in other languages: language key and field name ("name",
// "description") to text. A menu of 20,000 items carries one set per item, so
// a set is packed UTF-8 in a block that the sets read in one go share (no
// allocation of its own, none at all when empty); texts are made on demand.
class MenuTranslations
{
public:
    struct Text
    {
        QString language;
        QString field;
        QString text;

        bool operator==(const Text &) const = default;
    };

    bool isEmpty() const { return m_size == 0; }
    // Sorted by language, then field (their UTF-8 bytes).
    QList<Text> texts() const;
    // The text, or an empty one.
    QString text(const QString &language, const QString &field) const;
    // The set of texts given in any order, encoded once; of two with the same
    // language and field the later one stays.
    static MenuTranslations fromTexts(const Text *texts, qsizetype count);
    static MenuTranslations fromTexts(const QList<Text> &texts) { return fromTexts(texts.constData(), texts.size()); }

    bool operator==(const MenuTranslations &other) const { return packed() == other.packed(); }

private:
    // Per text: the byte lengths of language, field and text, each as a
    // varint, then their UTF-8 bytes.
    QByteArrayView packed() const { return QByteArrayView(m_block.get() + m_offset, m_size); }

    std::shared_ptr<const char[]> m_block;
    quint32 m_offset = 0;
    quint32 m_size = 0;
};

// Never fails: anything that is not an object gives no translations.
MenuTranslations parseMenuTranslations(const QJsonValue &value);

namespace MenuLocalization {

// Keys to look a translation up under, in order; none for an empty code.
QStringList lookupKeys(const QString &languageCode);

// First non-blank translated text (trimmed) under the code's keys, else the fallback.
QString field(const MenuTranslations &translations, const QString &languageCode,
              const QString &fieldName, const QString &fallback);

} // namespace MenuLocalization

struct ModifierOption
{
    qint64 id = 0;
    QString name;
    double priceAdjustment = 0.0; // added to the unit price
    bool isAvailable = true; // switched off in the back office: shown, never sold

    static ModifierOption fromJson(const QJsonObject &object);

    bool operator==(const ModifierOption &) const = default;
};

struct MenuModifier
{
    qint64 id = 0;
    QString name;
    bool isRequired = false;
    qint64 minSelections = 0;
    std::optional<qint64> maxSelections; // none: no upper limit
    QList<ModifierOption> options;

    static MenuModifier fromJson(const QJsonObject &object);

    bool operator==(const MenuModifier &) const = default;
};

struct MenuVariant
{
    qint64 id = 0;
    QString name;
    double price = 0.0; // the variant's full price, not an addition
    std::optional<QString> barcode;

    static MenuVariant fromJson(const QJsonObject &object);

    bool operator==(const MenuVariant &) const = default;
};

struct MenuItem
{
    qint64 id = 0;
    QString name;
    double price = 0.0;
    std::optional<QString> description;
    std::optional<QString> imageUrl;
    std::optional<QString> itemType;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    std::optional<QJsonObject> orderTypeSurcharges;
    MenuTranslations translations;
    bool isAvailable = true;
    bool isOrderable = true;
    bool isLiveNow = true;
    QString scheduleMode = QStringLiteral("always");
    std::optional<QString> scheduleHiddenReason;
    QList<MenuVariant> variants;
    QList<MenuModifier> modifiers;

    static MenuItem fromJson(const QJsonObject &object);

    QString localizedName(const QString &languageCode) const;
    std::optional<QString> localizedDescription(const QString &languageCode) const;
    bool hasOptions() const;
    // The first of that id, or none.
    const MenuVariant *variantById(qint64 variantId) const;
    const ModifierOption *modifierOption(qint64 optionId) const;
    bool isManuallyUnavailable() const;
    bool isOutsideSchedule() const;
    double baseUnitPrice(const std::optional<MenuVariant> &variant) const;
    bool matchesSearch(const QString &query) const;

    bool operator==(const MenuItem &) const = default;
};

struct MenuCategory
{
    qint64 id = 0;
    QString name;
    std::optional<QString> imageUrl; // server-relative; resolve with resolveMediaUrl
    MenuTranslations translations;
    QList<MenuItem> items;

    static MenuCategory fromJson(const QJsonObject &object);

    QString localizedName(const QString &languageCode) const;

    bool operator==(const MenuCategory &) const = default;
};

// A scanned code's item, with the variant when a variant's barcode matched.
struct MenuBarcodeMatch
{
    MenuItem item;
    std::optional<MenuVariant> variant;
};
