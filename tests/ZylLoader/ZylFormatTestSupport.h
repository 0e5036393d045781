#pragma once
// Wrapping one volume of a written document and probing an accessor of a
// wrapper class generically, so that one table covers every accessor kind.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "InternalErrorText.h"
#include "ZylLoader/ZylFormat.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"

namespace zylformattest {

// A document whose root holds the volume under test (the host) and a spare
// volume whose children a test can move into the host after a first call.
struct HostTree {
  zyltest::Opened opened;
  CZylDataFieldForVolume* host = nullptr;
  CZylDataFieldForVolume* spare = nullptr;

  // Moves the spare's first child behind the host's last one.
  void MoveSpareChildIntoHost() {
    auto& from = spare->Children();
    host->Children().push_back(from.front());
    from.erase(from.begin());
  }
};

constexpr uint32_t kSpareTag = 9;

inline HostTree MakeHost(uint32_t hostTag, const std::vector<zylw::Field>& hostChildren,
                         const std::vector<zylw::Field>& spareChildren = {},
                         std::optional<uint32_t> hostSecondTag = std::nullopt) {
  zylw::Volume host;
  for (const auto& field : hostChildren)
    host.Add(field);
  zylw::Volume spare;
  for (const auto& field : spareChildren)
    spare.Add(field);
  zylw::Document doc;
  zylw::Field hostField = zylw::Vol(hostTag, host);
  hostField.secondTag = hostSecondTag;
  doc.root.Add(hostField).Add(zylw::Vol(kSpareTag, spare));
  HostTree tree;
  tree.opened = zyltest::Open(doc);
  if (tree.opened.Ok()) {
    auto& children = tree.opened.Root()->Children();
    tree.host = static_cast<CZylDataFieldForVolume*>(children.at(0));
    tree.spare = static_cast<CZylDataFieldForVolume*>(children.at(1));
  }
  return tree;
}

// --- What an accessor answered, as text ---
inline std::string Describe(const int32_t* v) { return v ? "i32 " + std::to_string(*v) : "null"; }
inline std::string Describe(const int64_t* v) { return v ? "i64 " + std::to_string(*v) : "null"; }
inline std::string Describe(const ZylBool* v) { return v ? "flag " + std::to_string(int(*v)) : "null"; }
inline std::string Describe(const double* v) {
  if (!v)
    return "null";
  std::ostringstream out;
  out << "f64 " << (std::signbit(*v) ? "-" : "") << std::fabs(*v);
  return out.str();
}
inline std::string Describe(uint32_t v) { return "u32 " + std::to_string(v); }
inline std::string Describe(const CZylDataFieldNodeWrapper* w) {
  if (!w)
    return "null";
  CZylDataField* node = w->DbgNode();
  std::string text = "wraps " + std::to_string(node->Tag());
  if (node->IsSecondTagPresent())
    text += "/" + std::to_string(node->SecondTag());
  return text;
}
template <class E>
std::string Elements(const CArrayStartAndSize<E>& v) {
  std::ostringstream out;
  out << "[";
  for (uint32_t i = 0; i < v.size; ++i)
    out << (i ? ", " : "") << +v.start[i];
  out << "]";
  return out.str();
}
inline std::string Elements(const CArrayStartAndSize<wchar_t>& v) {
  std::string text = "\"";
  for (uint32_t i = 0; i < v.size; ++i)
    text += v.start[i] == 0 ? std::string("\\0") : std::string(1, static_cast<char>(v.start[i]));
  return text + "\"";
}
template <class E>
std::string Describe(const CArrayStartAndSize<E>* v) {
  return v ? Elements(*v) : "null";
}
template <class W>
std::string Describe(const std::vector<W*>* list) {
  std::string text = "list(";
  for (size_t i = 0; i < list->size(); ++i)
    text += (i ? ", " : "") + Describe((*list)[i]);
  return text + ")";
}
template <class E>
std::string Describe(const std::vector<CArrayStartAndSize<E>>* list) {
  std::string text = "list(";
  for (size_t i = 0; i < list->size(); ++i)
    text += (i ? ", " : "") + Elements((*list)[i]);
  return text + ")";
}

// One call of an accessor on a wrapper that lives as long as the probe.
struct Answer {
  const void* pointer = nullptr;  // the result's address (null for a second tag)
  std::string text;               // Describe(result), or the raised text
};
using Probe = std::function<Answer()>;
// Wraps a node in W and binds the accessor.
using ProbeMaker = std::function<Probe(CZylDataField*)>;

template <class R>
const void* AddressOf(R* result) {
  return result;
}
inline const void* AddressOf(uint32_t) { return nullptr; }

template <class W, class R>
ProbeMaker Accessor(R (W::*accessor)()) {
  return [accessor](CZylDataField* node) -> Probe {
    std::shared_ptr<W> wrapper = std::make_shared<W>(node);
    return [wrapper, accessor]() {
      Answer answer;
      std::string described;
      const std::string raised = testsupport::InternalErrorText([&] {
        R result = ((*wrapper).*accessor)();
        answer.pointer = AddressOf(result);
        described = Describe(result);
      });
      answer.text = raised.empty() ? described : raised;
      return answer;
    };
  };
}

// The text of the wrapper class's constructor over the node: "" or the
// raised text.
template <class W>
std::string ConstructText(CZylDataField* node) {
  return testsupport::InternalErrorText([&] { W wrapper(node); });
}

inline std::string Assertion(int line) { return zyltest::AssertionText("ZylFormat", line); }

}  // namespace zylformattest
