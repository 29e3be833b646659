#pragma once

#include "papers/Bad.h"
#include "exchange/Exchange.h"
