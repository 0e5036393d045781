#pragma once
// One channel of a Zyl image stack: a dimension channel of the stack's
// channel dimension, or the single default channel of a stack that has none.
#include "CommonImageAccess/PixelFrameFormat.h"

class CMultiDimImage;
class CZylMetaDataForDimensionChannel;

class CZylChannel : public CPixelFrameFormat {
public:
  // metaData is null for the default channel; it belongs to the image's
  // metadata tree.
  CZylChannel(unsigned int id, CZylMetaDataForDimensionChannel* metaData, CMultiDimImage& image);

  CZylMetaDataForDimensionChannel* MetaData() const { return m_MetaData; }

  bool ID_init(unsigned int& id) override;
  bool Name_init(const wchar_t*& name) override;
  bool PixelFormat_init(CPixelFormat*& format) override;
  bool CompressionType_init(PixelFrameCompressionType::E& type) override;
  bool CompressionQuality_init(unsigned int& quality) override;

private:
  unsigned int m_Id;
  CZylMetaDataForDimensionChannel* m_MetaData;
};
