#pragma once

#include "autogen/Drawing.h"
