#include "PersonPage.h"
