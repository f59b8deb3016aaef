#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/menu.h"
#include "widgets/pos_standard_dialogs.h"

// The shared confirmation dialog as an awaitable: true only for the confirm button.
using PosConfirmFunction = std::function<QCoro::Task<bool>(PosConfirmRequest)>;

// The question to ask before an item goes onto the ticket for the first
// time: not available comes first, then outside its schedule; none when the
// item may be sold now. The message names the item's base name.
std::optional<PosConfirmRequest> outsideScheduleConfirmation(const MenuItem &item);

// Asks when the item needs it and answers whether to go on adding; true at
// once, without a dialog, otherwise.
QCoro::Task<bool> confirmOutsideScheduleIfNeeded(MenuItem item, PosConfirmFunction confirm);

// The shared dialog on the process-wide presenter.
QCoro::Task<bool> posConfirmWithDialog(PosConfirmRequest request);
