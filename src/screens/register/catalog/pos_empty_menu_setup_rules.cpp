/*
 * Derives the empty-menu panel's whole layout from one width plus a handheld flag, then hands it
 * over as a variant map. The form is chosen first, and the paddings, picture and feature settings
 * follow from it or from the width left inside the welcome panel. Nothing is kept between calls,
 * so a changed width simply needs a new call.
 */
#include "screens/register/catalog/pos_empty_menu_setup_rules.h"

#include <algorithm>

PosEmptyMenuSetupLayout PosEmptyMenuSetupLayout::of(double width, bool handheldWindow)
{
    using F = Form;
    PosEmptyMenuSetupLayout l;
    l.form = width < 420 ? F::Narrow : width < 650 ? F::Medium : F::Wide;
    l.tilesPerRow = width >= 680 ? 3 : width >= 420 ? 2 : 1;
    l.margin = l.form == F::Narrow ? 8 : 16;
    // The outer margins and the 12 px gaps between tiles come off before the division: width 680
    // gives (680 - 32 - 24) / 3 = 208. The floor of 0 keeps a tiny width from giving a negative
    // size.
    l.tileWidth = std::max(0.0, (width - 2 * l.margin - 12 * (l.tilesPerRow - 1)) / l.tilesPerRow);
    l.tilePadding = l.form == F::Narrow ? 10 : l.form == F::Medium ? 12 : 16;
    l.tileRow = l.form == F::Narrow;
    l.welcomePadding = l.form == F::Narrow ? 12 : l.form == F::Medium ? 16 : 24;
    l.headingSize = width >= 650 ? 28 : 22;
    l.featureRadius = l.form == F::Medium ? 16 : 20;
    l.showFeatures = l.form != F::Narrow;
    // Margin and padding must be set by now. Width 420 leaves 420 - 32 - 32 = 356, so its picture
    // goes below the heading; width 680 leaves exactly 600 and gets the large one.
    const double inner = width - 2 * l.margin - 2 * l.welcomePadding;
    if (handheldWindow) {
        l.showPicture = false;
    } else if (inner >= 380) {
        l.showPicture = true;
        l.pictureBeside = true;
        l.pictureWidth = inner >= 600 ? 170 : 110;
        l.pictureHeight = inner >= 600 ? 160 : 120;
    } else {
        l.showPicture = true;
        l.pictureWidth = 80;
        l.pictureHeight = 80;
    }
    return l;
}

QVariantMap PosEmptyMenuSetupLayout::toVariant() const
{
    // Indexed by the enum's value, so the order must stay that of Form.
    static const char *const forms[] = {"narrow", "medium", "wide"};
    return {
        {QStringLiteral("form"), QString::fromLatin1(forms[int(form)])},
        {QStringLiteral("tilesPerRow"), tilesPerRow},
        {QStringLiteral("margin"), margin},
        {QStringLiteral("tileWidth"), tileWidth},
        {QStringLiteral("tilePadding"), tilePadding},
        {QStringLiteral("tileRow"), tileRow},
        {QStringLiteral("welcomePadding"), welcomePadding},
        {QStringLiteral("headingSize"), headingSize},
        {QStringLiteral("showPicture"), showPicture},
        {QStringLiteral("pictureBeside"), pictureBeside},
        {QStringLiteral("pictureWidth"), pictureWidth},
        {QStringLiteral("pictureHeight"), pictureHeight},
        {QStringLiteral("showFeatures"), showFeatures},
        {QStringLiteral("featureRadius"), featureRadius},
    };
}

PosEmptyMenuSetupRules *PosEmptyMenuSetupRules::instance()
{
    static PosEmptyMenuSetupRules *rules = new PosEmptyMenuSetupRules();
    return rules;
}
