#include "services/customer_display/customer_display_status.h"

QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus()
{
    CustomerDisplayStatus status;
    status.message = QStringLiteral("No DQR-222 or DQ11 customer display is connected.");
    co_return status;
}
