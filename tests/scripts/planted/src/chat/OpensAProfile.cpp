#include "PersonPage.h"
#include "PageOpener.h"
