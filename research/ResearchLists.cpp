#include "LSTLocalKeywordListing.h"
#include "ListSEResults.h"
#include "listStats.h"
