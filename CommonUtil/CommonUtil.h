#pragma once
// Umbrella header of the common utilities.
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/NumberText.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/ThreadSafe.h"
