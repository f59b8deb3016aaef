#pragma once

#include <QCoroTask>

class PosCatalogLayoutSettings;

// Opens the "Item images" dialog over the given setting; completes when it closes.
QCoro::Task<void> showPosCatalogLayoutPicker(PosCatalogLayoutSettings *settings);
