#pragma once
// A volume of the tag tree: a node whose children are the data fields stored
// in its chain, in the order they were read. It owns them.
#include <vector>

#include "ZylDataField.h"

class CZylDataFieldForVolume : public CZylDataField {
public:
  CZylDataFieldForVolume(uint32_t tag, uint32_t secondTag) : CZylDataField(tag, ZDFT_VOLUME, secondTag) {}
  // The tree's depth is bounded when it is read, so destruction recurses no
  // deeper than reading did.
  ~CZylDataFieldForVolume() override;
  void DbgPrintAllPointers() override;

  std::vector<CZylDataField*>& Children() { return m_Children; }

private:
  std::vector<CZylDataField*> m_Children;
};
