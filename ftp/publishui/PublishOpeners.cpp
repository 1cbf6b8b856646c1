/*
 * Creates the shared registry on the first call and returns that same object afterwards.
 */
#include "PublishOpeners.h"

PublishOpeners &PublishOpeners::instance()
{
    static PublishOpeners openers;
    return openers;
}
