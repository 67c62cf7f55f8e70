#include "MYPointAnnotation.h"
