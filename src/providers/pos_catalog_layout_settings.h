#pragma once

#include <QObject>
#include <QString>

// How the register shows its menu; images until loaded.
class PosCatalogLayoutSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Layout layout READ layout WRITE setLayout NOTIFY changed)
    Q_PROPERTY(QString layoutName READ layoutName NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    // Stored by name: "images", "colorCards", "categoryImages".
    enum class Layout { Images, ColorCards, CategoryImages };
    Q_ENUM(Layout)

    static inline const QString preferenceKey = QStringLiteral("pos_catalog_layout");

    explicit PosCatalogLayoutSettings(QObject *parent = nullptr);

    Layout layout() const { return current; }
    QString layoutName() const { return nameOf(current); }
    bool loaded() const { return isLoaded; }

    // Reads the stored layout once; later calls do nothing.
    void load();
    // Notifies and stores only when the layout changes.
    void setLayout(Layout layout);

    // Names compare exactly; anything else gives images.
    static Layout parse(const QString &text);
    static QString nameOf(Layout layout);

signals:
    void changed();

private:
    Layout current = Layout::Images;
    bool isLoaded = false;
};

using PosCatalogLayout = PosCatalogLayoutSettings::Layout;
