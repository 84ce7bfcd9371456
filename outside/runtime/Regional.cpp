/*
 * Keeps one process-wide Regional behind a mutex, built from VELOMAR_REGIONAL on the first call to
 * current() or set(). set() replaces it whole, and a field that is missing or malformed in the
 * variable keeps the struct default.
 */
#include "outside/runtime/Regional.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "outside/runtime/Strings.h"

namespace sys {

namespace {

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

Regional FromEnvironment() {
  Regional r;
  const char* env = std::getenv("VELOMAR_REGIONAL");
  if (!env || !*env) return r;
  const std::vector<std::string> parts = vb::Split(env, ";");
  if (parts.size() > 0 && !parts[0].empty()) r.shortDate = parts[0];
  if (parts.size() > 1 && !parts[1].empty()) r.timeFormat = parts[1];
  // Example: ";HH.mm;." keeps the date pattern, sets the time to HH.mm and the decimal to '.', and
  // leaves the rest as they are.
  if (parts.size() > 2 && parts[2].size() == 1) r.decimal = parts[2][0];
  // The thousands field may be empty on purpose only when a blank is wanted: " ".
  if (parts.size() > 3 && parts[3].size() == 1) r.thousands = parts[3][0];
  if (parts.size() > 4 && !parts[4].empty()) {
    // atoi gives 0 for text without digits; values outside 0..4 are ignored.
    const int digits = std::atoi(parts[4].c_str());
    if (digits >= 0 && digits <= 4) r.currencyDigits = digits;
  }
  return r;
}

Regional& Instance() {
  static Regional r = FromEnvironment();
  return r;
}

}  // namespace

Regional& Regional::current() {
  std::lock_guard<std::mutex> lock(Mutex());
  return Instance();
}

void Regional::set(const Regional& r) {
  std::lock_guard<std::mutex> lock(Mutex());
  Instance() = r;
}

}  // namespace sys
