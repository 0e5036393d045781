#pragma once
// The property sets a model object answers: a cache of every set answered,
// keyed by the key and its one parameter, and the texts the values point to.
// A handle is the address of a stored field map; stored maps never change or
// move, so handles stay valid until the object (the document) goes.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "PluginForNoxl/_Accessor.h"

// Field name -> values, ordered by plain comparison of the characters.
using CPropsetFields = std::map<std::wstring, std::vector<tagAC_VALUE>>;

class CNoxPropsetProvider {
public:
  CNoxPropsetProvider() = default;
  virtual ~CNoxPropsetProvider();
  CNoxPropsetProvider(const CNoxPropsetProvider&) = delete;
  CNoxPropsetProvider& operator=(const CNoxPropsetProvider&) = delete;

  // Answers one key into the empty field map. Sets errno to 0 first; a key
  // the class does not answer is EINVAL; false leaves the kind in errno.
  // params is the host's list (may be null, or hold 0 or 1 element).
  virtual bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) = 0;

  // Serves the key from the cache or through the hook and writes the handle
  // on success (result 0); otherwise the result code of the recorded kind.
  // A set made while the environment failed (EnvironmentFailures.h: a read
  // that the system, or a file cut short since the open, refused) may hold
  // a value that failure left unknown: it is handed out but not kept, so
  // the next request makes the set again, and is answered in full once the
  // failure is gone. The caller holds the document's lock.
  int32_t NoxPropset(const wchar_t* key, tagAC_PARAM* params, void** handle);

  // Keeps a copy of the text for the life of the provider and returns the
  // pointer a string value may hand out.
  const wchar_t* KeepPropsetString(const std::wstring& text);

  // The number of sets answered and kept.
  size_t NumOfCachedPropsets() const;

private:
  // Made with the first set kept: most tiles and areas are never asked.
  struct CStore {
    std::vector<std::unique_ptr<std::wstring>> strings;
    std::map<std::wstring, CPropsetFields> cache;
    // By cache key, the sets handed out but not kept, which their handles
    // still name.
    std::map<std::wstring, std::list<CPropsetFields>> unkept;
  };
  CStore& Store();
  // Where a set that is not kept lives: the last one handed out for the key
  // when it holds the same values (texts by their storage), so that asking
  // again while the failure lasts gives the same handle and costs nothing
  // more; else a place of its own.
  CPropsetFields& Unkept(const std::wstring& cacheKey, CPropsetFields&& fields);

  std::unique_ptr<CStore> store_;
};

// One row of a class's producer table: a key the class answers and the
// function that fills its field map (false leaves the kind in errno). The
// table is the one list of the class's keys: the class's key set below is
// made from it, so a key is answered exactly where it is routed to.
template <class T>
struct CPropsetProducer {
  const wchar_t* key;
  bool (*produce)(T& object, tagAC_PARAM* params, CPropsetFields& fields);
};

// The row of the key, or null when the table does not answer it.
template <class T, size_t N>
const CPropsetProducer<T>* FindPropsetProducer(const CPropsetProducer<T> (&table)[N], const wchar_t* key) {
  for (const CPropsetProducer<T>& row : table)
    if (Equals(key, row.key))
      return &row;
  return nullptr;
}

// Fills fields from the table's producer of key; a key the table does not
// answer is an invalid parameter. A producer that fails records why.
template <class T, size_t N>
bool ProducePropset(const CPropsetProducer<T> (&table)[N], T& object, const wchar_t* key, tagAC_PARAM* params,
                    CPropsetFields& fields) {
  if (const CPropsetProducer<T>* producer = FindPropsetProducer(table, key))
    return producer->produce(object, params, fields);
  return RecordFailure(FailureKind::InvalidParameter);
}

// The table's keys, in its order.
template <class T, size_t N>
void InsertPropsetKeys(const CPropsetProducer<T> (&table)[N], std::unordered_set<std::wstring>& keys) {
  for (const CPropsetProducer<T>& row : table)
    keys.insert(row.key);
}

// Which object answers a key, and which keys take a text parameter. The
// first five are made from the producer tables of the classes that answer
// them, when the library is loaded; the tables are constants, so the order
// in which the library's statics are made does not matter.
extern const std::unordered_set<std::wstring> ValidMultiDimImgPropsetKeys;
extern const std::unordered_set<std::wstring> ValidImgDocPropsetKeys;
extern const std::unordered_set<std::wstring> ValidDeepZoomPyramidLevelPropsetKeys;
extern const std::unordered_set<std::wstring> ValidMultiDimTilePropsetKeys;
extern const std::unordered_set<std::wstring> ValidTilePropsetKeys;
extern const std::unordered_set<std::wstring> SingleInputParamPropsetKeysWhoseInputParamIsString;

void InitValidMultiDimImgPropsetKeys(std::unordered_set<std::wstring>& keys);
void InitValidImgDocPropsetKeys(std::unordered_set<std::wstring>& keys);
void InitValidDeepZoomPyramidLevelPropsetKeys(std::unordered_set<std::wstring>& keys);
void InitValidMultiDimTilePropsetKeys(std::unordered_set<std::wstring>& keys);
void InitValidTilePropsetKeys(std::unordered_set<std::wstring>& keys);
void InitSingleInputParamPropsetKeysWhoseInputParamIsString(std::unordered_set<std::wstring>& keys);

// AC_VT_STRING for the keys of the text-parameter set, AC_VT_INTEGER else.
tagAC_ValueType ParamTypeFromPropsetName(const wchar_t* key);
// The element's value as text: int32 in decimal, double as %g, text copied;
// a point or an unknown kind raises. The value must not be null.
std::wstring AC_PARAM_ELEMENT_ValueToString(const tagAC_PARAM_ELEMENT& element, tagAC_ValueType kind);
