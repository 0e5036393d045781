#pragma once
// Umbrella header of the platform abstraction layer: Windows-style names on
// a POSIX system.
#include "PAL_Export.h"
#include "PAL_Text.h"
#include "PAL_Log.h"
#include "PAL_Format.h"
#include "PAL_Thread.h"
#include "PAL_File.h"
#include "PAL_Dir.h"
#include "PAL_Path.h"
#include "PAL_Module.h"
#include "PAL_Profile.h"
#include "PAL_codec.h"
