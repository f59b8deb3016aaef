#pragma once

#include <QObject>
#include <QString>

// Where the register's category bar sits; left until loaded.
class PosCategoryBarSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Placement placement READ placement WRITE setPlacement NOTIFY changed)
    Q_PROPERTY(QString placementName READ placementName NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    // Stored by name: "left", "top".
    enum class Placement { Left, Top };
    Q_ENUM(Placement)

    static inline const QString preferenceKey = QStringLiteral("pos_category_bar_placement");

    explicit PosCategoryBarSettings(QObject *parent = nullptr);

    Placement placement() const { return current; }
    QString placementName() const { return nameOf(current); }
    bool loaded() const { return isLoaded; }

    // Reads the stored placement once; later calls do nothing.
    void load();
    // Notifies and stores only when the placement changes.
    void setPlacement(Placement placement);

    // Exactly "top" gives top, anything else left.
    static Placement parse(const QString &text);
    static QString nameOf(Placement placement);

signals:
    void changed();

private:
    Placement current = Placement::Left;
    bool isLoaded = false;
};

using PosCategoryBarPlacement = PosCategoryBarSettings::Placement;
