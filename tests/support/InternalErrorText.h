#pragma once
// For tests: the text of the internal error a call raises.
#include <string>

#include "CommonUtil/Logging.h"

namespace testsupport {
// Runs call and answers the text of the internal error it raised, or "" when
// it raised none.
template <class Call>
std::string InternalErrorText(Call&& call) {
  try {
    call();
  } catch (const CInternalError& e) {
    return e.Text();
  }
  return "";
}
}  // namespace testsupport
