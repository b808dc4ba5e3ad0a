#include "base/BothCores.h"

bool hasSecondCore()
{
    // 0 when the system does not tell: then one core is all there is.
    static const bool second = std::thread::hardware_concurrency() > 1;
    return second;
}
