#pragma once

#include <memory>

class PosStorage;

// Points the process-wide translation store's catalog cache at the device
// preferences ("pos_language_catalogs_v2"). Replaces any earlier hooks.
void installPosTranslationPersistence(std::shared_ptr<PosStorage> storage);
