#pragma once
// Umbrella header of the platform abstraction layer: Windows-style names on
// a POSIX system.
#include "PlatformAbstractionLayer/PAL_Dir.h"
#include "PlatformAbstractionLayer/PAL_Export.h"
#include "PlatformAbstractionLayer/PAL_File.h"
#include "PlatformAbstractionLayer/PAL_Format.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Module.h"
#include "PlatformAbstractionLayer/PAL_Path.h"
#include "PlatformAbstractionLayer/PAL_Profile.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "PlatformAbstractionLayer/PAL_Thread.h"
#include "PlatformAbstractionLayer/PAL_codec.h"
