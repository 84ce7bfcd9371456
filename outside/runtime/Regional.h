// Regional formats (short date, time, separators). Never read from the machine's locale:
// the family's Spanish defaults hold unless VELOMAR_REGIONAL overrides them.
//
// VELOMAR_REGIONAL="<short date>;<time>;<decimal>;<thousands>[;<currency digits>]", e.g.
// "MM/dd/yyyy;HH:mm:ss;.;,". Patterns are Qt-style (dd, MM, yyyy, HH, mm, ss); separators are
// one character each. An empty or malformed field keeps its default. Read once, on first use.
#pragma once
#include <string>

namespace sys {

struct Regional {
  std::string shortDate = "dd/MM/yyyy";  // Qt-style pattern
  std::string timeFormat = "HH:mm:ss";
  char decimal = ',';
  char thousands = '.';
  int currencyDigits = 2;

  // The object in force. First use reads VELOMAR_REGIONAL ("dd/MM/yyyy;HH:mm:ss;,;.") when set.
  static Regional& current();
  // Tests and start-up fix the object explicitly.
  static void set(const Regional& r);
};

}  // namespace sys
