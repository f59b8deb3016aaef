#pragma once

// The printer choices printer setup offers: nearby Bluetooth LE printers and
// the terminal's own built-in printer. Both are operations of
// PosReceiptPrinterIo, defined in printer_discovery.cpp.
#include "services/printing/pos_receipt_printer_io.h"
