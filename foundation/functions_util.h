#pragma once
// The foundation's free functions in one include.
#include "foundation/data_folders.h"
#include "foundation/helpers.h"
#include "foundation/random.h"
#include "foundation/translation.h"
