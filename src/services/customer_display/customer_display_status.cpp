/*
 * Passes the status query to the process-wide USB display dispatcher and returns its combined
 * answer unchanged.
 */
#include "services/customer_display/customer_display_status.h"

#include "services/customer_display/usb_display_dispatcher.h"

QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus()
{
    CustomerDisplayStatus status = co_await UsbDisplayDispatcher::instance().getWindowsCustomerDisplayStatus();
    co_return status;
}
