#pragma once
// The wait cursor while the user-interface thread is busy with the source.

#include "platform/Progress.h"

class QtBusyIndicator : public BusyIndicator {
public:
    void Begin() override;
    void End() override;
};
