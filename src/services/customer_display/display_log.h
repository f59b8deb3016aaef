#pragma once

#include <QLoggingCategory>

// The displays' step-by-step traces (timings, serial exchanges, screens
// written): a sale writes dozens of them. Off by default; turn them on with
// QT_LOGGING_RULES="KOVRA.CustomerDisplay.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCustomerDisplayTrace)
