#pragma once
// The plug-in's result codes by name, for every test: the model's own names
// (AcResult::MetadataMissing and so on). They need nothing linked, so tests
// that reach the plug-in only through dlopen use them too. Each is held here
// to the number of the host's plug-in header, which is what a host compiles
// against: a test that expects a name expects the host's number.
#include "CommonImageAccess/AcResult.h"
#include "PluginForNoxl/_Accessor.h"

static_assert(AcResult::Success == AC_OK);
static_assert(AcResult::InvalidParameter == AC_ERR_INVALID_PARAMETER);
static_assert(AcResult::FileNotOpened == AC_ERR_FILE_NOT_OPENED);
static_assert(AcResult::NoData == AC_ERR_NO_DATA);
static_assert(AcResult::NoLookupTable == AC_ERR_NO_LOOKUP_TABLE);
static_assert(AcResult::NotImplemented == AC_ERR_NOT_IMPLEMENTED);
static_assert(AcResult::InternalFailure == AC_ERR_INTERNAL);
static_assert(AcResult::NoFurtherTile == AC_ERR_NO_FURTHER_TILE);
static_assert(AcResult::MetadataMissing == AC_ERR_CORRUPT_CONTENT);
static_assert(AcResult::NoCurrentTile == AC_ERR_NO_CURRENT_TILE);
static_assert(AcResult::ThumbnailCompressed == AC_ERR_COMPRESSED_THUMBNAIL);
