#pragma once
#include "View.h"
