// The regional settings of VELOMAR_REGIONAL=MM/dd/yyyy;HH:mm:ss;.;, (English separators), for
// tests that run a case under both these and the Spanish defaults.
#pragma once
#include "outside/runtime/Regional.h"

namespace soporte {

inline sys::Regional RegionalIngles() {
  sys::Regional r;
  r.shortDate = "MM/dd/yyyy";
  r.timeFormat = "HH:mm:ss";
  r.decimal = '.';
  r.thousands = ',';
  return r;
}

}  // namespace soporte
