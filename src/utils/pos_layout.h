#pragma once

// Sizing of the register screen, in logical pixels. Pure functions.

// How wide the docked kitchen panel and the ticket panel are in the desktop row.
struct PosDesktopPanelLayout
{
    double kitchenDockWidth = 0; // 0: the dock takes no place in the row
    double cartWidth = 0;
    bool compactCart = false;
    // The kitchen dock is open (with or without place in the row).
    bool split = false;
};

// Width of the vertical category column beside the catalog.
inline constexpr double posCategoryRailWidth = 128;
// From this body width an open kitchen dock gets its own column.
inline constexpr double posKitchenDockMinWidth = 1150;

PosDesktopPanelLayout resolvePosDesktopPanelLayout(bool railOnLeft, bool kitchenDockOpen, bool shortWindow,
                                                   double width);

// Item grid columns outside the handheld layout.
int posMenuGridColumns(double width);
// Width-to-height ratio of one grid cell.
double posMenuGridChildAspectRatio(bool imagesLayout, double width);
// Fixed cell height of the two-column handheld grid; textScale is the
// platform's text scale of 1.
double handheldMenuCardExtent(double width, double textScale = 1.0);
