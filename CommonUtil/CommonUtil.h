#pragma once
// Umbrella header of the common utilities.
#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/NumberText.h"
#include "CommonUtil/ContainerHelpers.h"
