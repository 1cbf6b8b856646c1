#include "SpyWindowOpeners.h"

SpyWindowOpeners &SpyWindowOpeners::instance()
{
    static SpyWindowOpeners openers;
    return openers;
}
