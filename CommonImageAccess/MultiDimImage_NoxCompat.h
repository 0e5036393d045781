#pragma once
// The producers of the image's property sets. Each fills the empty field map
// or fails with errno holding the failure kind; the image's dispatcher picks
// one by key.
#include "NoxPropsetProvider.h"

class CMultiDimImage;

namespace ImagePropsets {
bool NoxPropset_EnabledChannelIdList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_ImageChannelIdList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_ChannelInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_Axes(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_AxisInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);

bool NoxPropset_ObjectiveLensInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_XYStagePosition(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_GroupName(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_CreationDateTime(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_AnalysisRoiList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_ImagingRoiList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
bool NoxPropset_ImagingRoiInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields);
}  // namespace ImagePropsets
