#pragma once
// What the interface asks of a document beyond its hooks: its images as
// groups in ID order and its custom-data keys.
#include <map>
#include <string>

class CImgDoc;
class CMultiDimImage;

// The image of group index (the index-th smallest image ID). The group list
// is filled once; the caller holds the document's lock and has checked the
// index against the number of images (an index out of range raises).
CMultiDimImage* NoxGetGroup(CImgDoc& document, unsigned int index);

// The document's custom-data keys with their descriptions; asks the hook
// while the list is empty and empties it again when the hook fails.
std::map<std::wstring, const wchar_t*>& NoxCustomProperties(CImgDoc& document);
