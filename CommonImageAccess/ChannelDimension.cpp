/*
 * Names the channel axis and takes its point count from the parent image's channel list.
 */
#include "ChannelDimension.h"

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/Unset.h"
#include "MultiDimImage.h"

const wchar_t* CChannelDimension::Name() { return L"Dimension for Color Channels"; }

bool CChannelDimension::NumOfPoints_init(unsigned int& count) {
  // The count is worked out only into a cell that is still unknown.
  ZYL_ASSERT(count == kUnset, "ChannelDimension", 12);
  count = ToUint32WithCheck(ParentMultiDimImg().Channels().size());
  return true;
}
