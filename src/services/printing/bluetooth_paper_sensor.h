#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "services/printing/usb_printer_config.h"

class BleClient;

// Asks a Bluetooth printer for its roll-paper status: listens to the
// characteristic's values before anything is sent, subscribes, sends DLE EOT 4
// and takes the first one-byte value that decodes. Each step and the wait for
// the answer have `stepLimit`; every failure gives unknown.
QCoro::Task<PrinterPaperSensor> queryBluetoothPaperSensor(BleClient *values, QString characteristic,
                                                          std::function<QCoro::Task<void>()> request,
                                                          std::function<QCoro::Task<void>()> subscribe,
                                                          std::chrono::milliseconds stepLimit);
