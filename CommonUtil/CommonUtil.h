#pragma once
// Umbrella header of the common utilities.
#include "Logging.h"
#include "ThreadSafe.h"
#include "TextHelpers.h"
#include "NumberText.h"
#include "ContainerHelpers.h"
