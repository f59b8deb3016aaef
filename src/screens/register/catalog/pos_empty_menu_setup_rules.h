#pragma once

#include <QObject>
#include <QVariantMap>

// The empty-menu setup panel's layout by the width W given to it.
struct PosEmptyMenuSetupLayout
{
    enum class Form { Narrow, Medium, Wide }; // W < 420, < 650, else
    Form form = Form::Narrow;
    int tilesPerRow = 1;    // 3 from 680, 2 from 420
    double margin = 8;      // around the whole panel: 8 narrow, else 16
    double tileWidth = 0;
    double tilePadding = 10; // 10 / 12 / 16
    bool tileRow = true;     // narrow tiles are one row; wider ones a column
    double welcomePadding = 12; // 12 / 16 / 24
    double headingSize = 22;    // 28 from 650
    // Welcome panel content by its inner width w:
    bool showPicture = false;
    bool pictureBeside = false; // w >= 380: beside the heading; else below it
    double pictureWidth = 0;
    double pictureHeight = 0;
    bool showFeatures = false;  // never narrow
    double featureRadius = 20;  // 16 medium

    static PosEmptyMenuSetupLayout of(double width, bool handheldWindow);
    QVariantMap toVariant() const;
};

// For QML (exposed as SetupRules).
class PosEmptyMenuSetupRules : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    static PosEmptyMenuSetupRules *instance();
    Q_INVOKABLE QVariantMap layout(qreal width, bool handheldWindow) const
    {
        return PosEmptyMenuSetupLayout::of(width, handheldWindow).toVariant();
    }
};
