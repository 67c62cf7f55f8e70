#include "CollectionReusableHeaderView.h"
