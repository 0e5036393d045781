#pragma once
// The interface's result codes and their mapping from the failure kind that
// the model leaves in errno. The model uses the mapping too (to log why a
// unit failed, and in the property-set driver).
#include <cstdint>

namespace AcResult {
constexpr int32_t Success = 0;
constexpr int32_t InvalidParameter = 1;
constexpr int32_t FileNotOpened = 2;
constexpr int32_t NoData = 3;
constexpr int32_t NoLookupTable = 5;
constexpr int32_t NotImplemented = 6;
constexpr int32_t InternalFailure = 8;
constexpr int32_t NoFurtherTile = 12;
constexpr int32_t MetadataMissing = 25;
constexpr int32_t NoCurrentTile = 27;
constexpr int32_t ThumbnailCompressed = 29;
}  // namespace AcResult

// The code of the calling thread's errno; 0 for 0, 8 for a kind not listed.
int32_t ZozResultToAC_ResultArr();
// As above, after a failure: errno 0 (no kind recorded) raises.
int32_t ZozResultToAC_Result();
