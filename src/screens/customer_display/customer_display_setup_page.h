#pragma once

#include <QCoroTask>

class CustomerDisplayLanService;

// Opens the QR display pairing page over the whole window; completes when it
// is closed. The server keeps running afterwards.
class CustomerDisplaySetupPage
{
public:
    static QCoro::Task<void> open(CustomerDisplayLanService *server);
    static QCoro::Task<void> open();
};
