#pragma once

#include <QString>

// User texts of printer failures. Failures are classified by phrases in these
// texts, so their English wording is part of how printing behaves.
QString thermalPrinterMissingMessage();
QString thermalPrinterConnectError(const QString &name, bool bluetooth);
QString thermalPrinterConnectNetworkError(const QString &name, const QString &endpoint, int port);
// The same failure told in a toast, whose three lines the full text overruns;
// the endpoint already names the port.
QString thermalPrinterConnectNetworkToast(const QString &name, const QString &endpoint);
