#pragma once

#include "utils/pos_errors.h"

// A print that had nothing to send: the settings exclude that content, or it
// is empty. It counts as done; its message is shown as an ordinary notice.
class PrintSkipped : public PosError
{
public:
    using PosError::PosError;
};
