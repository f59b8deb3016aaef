#pragma once

#include "utils/pos_errors.h"

// The content is not to be printed (excluded by the settings, or empty). A job
// that ends with it counts as done and is never retried; screens show the
// message as it is.
class PrintSkipped : public PosError
{
public:
    using PosError::PosError;
};
