#pragma once

#include "exchange/Exchange.h"
#include "papers/Bad.h"
