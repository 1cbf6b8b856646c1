// Rules that are not written yet: each files nothing. The site run delivers an empty result.
#include "AnalyzeSite.h"

