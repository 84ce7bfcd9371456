// Stand-ins for the programs Velomar starts and leaves running on their own: each writes what
// it got to a file in one step (a temporary file renamed), and the test waits for that file.
// Velomar does not wait for these programs, so the file is all a test can wait on; a file
// seen half-written would fail the test now and then on a busy machine.
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace soporte {

// A shell line that writes printf's output to `destino` whole: `argumentos` is what follows
// printf (format and values), `destino` is a shell word (quoted as the caller needs).
inline std::string PrintfEntero(const std::string& argumentos, const std::string& destino) {
  return "printf " + argumentos + " > " + destino + ".parcial && mv -f " + destino + ".parcial " + destino;
}

// The file's bytes once it exists; empty after the guard, which only keeps a lost program
// from hanging the test.
inline std::string EsperarArchivo(const std::string& ruta, std::chrono::seconds guarda = std::chrono::seconds(60)) {
  const auto fin = std::chrono::steady_clock::now() + guarda;
  while (!std::filesystem::exists(ruta) && std::chrono::steady_clock::now() < fin)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace soporte
