// The seed of a seeded random test: VELOMAR_SEMILLA when set (to replay a failure), else a
// new one. Tests put it in every failure message.
#pragma once
#include <cstdlib>
#include <random>
#include <string>

namespace soporte {

inline unsigned Semilla() {
  if (const char* s = std::getenv("VELOMAR_SEMILLA"); s && *s) return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  return std::random_device{}();
}

// The same, with a fixed seed of the test's own when none is given.
inline unsigned Semilla(unsigned porDefecto) {
  if (const char* s = std::getenv("VELOMAR_SEMILLA"); s && *s) return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  return porDefecto;
}

inline std::string TextoSemilla(unsigned semilla) {
  return "seed=" + std::to_string(semilla) + " (VELOMAR_SEMILLA=" + std::to_string(semilla) + " replays it)";
}

}  // namespace soporte
