/*
 * Defines the trace category with info as its lowest enabled level.
 */
#include "services/customer_display/display_log.h"

Q_LOGGING_CATEGORY(lcCustomerDisplayTrace, "KOVRA.CustomerDisplay.trace", QtInfoMsg)
