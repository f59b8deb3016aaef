/*
 * Makes the catalog's C++ side reachable from QML under one module name: shared rule and retry
 * objects as singletons, the state as a type QML creates itself, and the grid model as a type QML
 * can only receive.
 */
#include "screens/register/catalog/catalog_qml_types.h"

#include <QQmlEngine>

#include "screens/register/catalog/pos_catalog_grid_model.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/catalog/pos_empty_menu_setup_rules.h"
#include "screens/register/catalog/pos_item_type_badge.h"
#include "screens/register/catalog/pos_menu_item_card_rules.h"
#include "screens/register/catalog/pos_picture_retry.h"

void registerCatalogQmlTypes()
{
    // Later calls return at the flag, so nothing is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Catalog";
    qmlRegisterSingletonInstance(uri, 1, 0, "ItemTypes", PosItemTypeRules::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "CardRules", PosMenuCardRules::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "SetupRules", PosEmptyMenuSetupRules::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "PictureRetry", PosPictureRetry::instance());
    qmlRegisterType<PosCatalogState>(uri, 1, 0, "PosCatalogState");
    // Known to QML by name only; an attempt to create one there fails with this message.
    qmlRegisterUncreatableType<PosCatalogGridModel>(uri, 1, 0, "PosCatalogGridModel",
                                                    QStringLiteral("Made by PosCatalogState"));
}
