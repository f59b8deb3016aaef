#include "screens/register/catalog/catalog_qml_types.h"

#include <QQmlEngine>

#include "screens/register/catalog/pos_item_type_badge.h"

void registerCatalogQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Catalog";
    qmlRegisterSingletonInstance(uri, 1, 0, "ItemTypes", PosItemTypeRules::instance());
}
