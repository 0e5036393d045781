#pragma once
// A volume of the tag tree: a node whose children are the data fields stored
// in its chain, in the order they were read. It owns them.
#include <vector>

#include "ZylDataField.h"

// Why a field of a volume's chain is not among its children.
enum class ZylDroppedField : uint8_t {
  VectorGraphics,  // vector-graphics data, which the reader does not keep
  Lost,            // damaged: its value, its nested volume or its type could not be read
};

class CZylDataFieldForVolume : public CZylDataField {
public:
  CZylDataFieldForVolume(uint32_t tag, uint32_t secondTag) : CZylDataField(tag, ZDFT_VOLUME, secondTag) {}
  // The tree's depth is bounded when it is read, so destruction recurses no
  // deeper than reading did.
  ~CZylDataFieldForVolume() override;
  void DbgPrintAllPointers() override;

  std::vector<CZylDataField*>& Children() { return m_Children; }

  // The fields of the chain that were read and not kept, so that a reader
  // can tell a field never stored from one the file held and lost.
  void NoteDroppedField(uint32_t tag, ZylDroppedField why) { m_Dropped.push_back({tag, why}); }
  bool HasDroppedField(uint32_t tag, ZylDroppedField why) const;

private:
  struct CDropped {
    uint32_t tag;
    ZylDroppedField why;
  };
  std::vector<CZylDataField*> m_Children;
  std::vector<CDropped> m_Dropped;
};
