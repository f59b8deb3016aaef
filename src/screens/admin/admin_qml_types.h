#pragma once

// The back office's QML types and rules ("Kovra.Admin").
void registerAdminQmlTypes();
