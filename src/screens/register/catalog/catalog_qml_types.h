#pragma once

// Registers the catalog's QML module "Kovra.Catalog" 1.0 (item type rules,
// catalog state, grid model, card rules, photo retry); safe to call more
// than once. Call it before loading any QML file of qrc:/screens/register/catalog.
void registerCatalogQmlTypes();
