#pragma once
// The one place the plug-in creates a document of its format.
class CImgDoc;

// Opens the document read-only; strictMode off drops a data field that
// cannot be created instead of failing. A failure leaves its kind in errno
// (the returned object is then to be deleted by the caller).
CImgDoc* NewImgDoc(const wchar_t* path, bool strictMode);
