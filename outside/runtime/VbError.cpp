/*
 * Turns error numbers into VbError exceptions that carry their catalogue text, converts any caught
 * exception into a VbError, and runs lists of steps under an error handler. VbError::of looks its
 * text up through ErrorText, which scans kCatalogue. AsVbError rethrows a stored exception to
 * learn its type. RunRange, which both RunSteps overloads share, passes each failing step's
 * exception through AsVbError and lets the handler's answer decide whether to retry, ignore or
 * stop.
 */
#include "outside/runtime/VbError.h"

#include <new>
#include <utility>

namespace vb {

namespace {

struct Entry {
  long number;
  const char* text;
};

// The runtime's messages as the Spanish VB runtime and ADO give them. Kept in one place so
// every message box and log line shows the same text for a number.
constexpr Entry kCatalogue[] = {
    {-2147012894, "Se agotó el tiempo de espera de la operación"},
    {-2147012867, "No se puede establecer una conexión con el servidor"},
    {-2147012866, "La conexión con el servidor terminó de forma anormal"},
    {3, "Return sin GoSub"},
    {5, "Argumento o llamada a procedimiento no válida"},
    {6, "Desbordamiento"},
    {7, "Memoria insuficiente"},
    {9, "Subíndice fuera del intervalo"},
    {10, "Esta matriz es fija o está temporalmente bloqueada"},
    {11, "División por cero"},
    {13, "No coinciden los tipos"},
    {14, "No hay suficiente espacio para cadenas"},
    {28, "No hay suficiente espacio de pila"},
    {35, "No se ha definido el procedimiento Sub o Function"},
    {48, "Error al cargar la DLL"},
    {51, "Error interno"},
    {52, "Nombre o número de archivo incorrecto"},
    {53, "No se encontró el archivo"},
    {54, "Modo de archivo incorrecto"},
    {55, "El archivo ya está abierto"},
    {57, "Error de E/S de dispositivo"},
    {58, "El archivo ya existe"},
    {59, "Longitud de registro incorrecta"},
    {61, "Disco lleno"},
    {62, "La entrada sobrepasa el final del archivo"},
    {63, "Número de registro incorrecto"},
    {67, "Demasiados archivos"},
    {68, "Dispositivo no disponible"},
    {70, "Permiso denegado"},
    {71, "El disco no está listo"},
    {74, "No se puede cambiar el nombre con una unidad de disco diferente"},
    {75, "Error de acceso a la ruta o el archivo"},
    {76, "No se encontró la ruta de acceso"},
    {91, "Variable de objeto o bloque With no establecido"},
    {92, "Bucle For no inicializado"},
    {93, "Modelo de cadena no válido"},
    {94, "Uso no válido de Null"},
    {380, "Valor de propiedad no válido"},
    {424, "Se requiere un objeto"},
    {429, "El componente ActiveX no puede crear el objeto"},
    {438, "El objeto no admite esta propiedad o método"},
    {440, "Error de automatización"},
    {457, "Esta clave ya está asociada con un elemento de esta colección"},
    {481, "Imagen no válida"},
    {3021, "BOF o EOF es True, o el registro actual se eliminó. La operación solicitada requiere un registro actual."},
    {3024, "No se pudo encontrar el archivo"},
    {3219, "No se permite realizar la operación en este contexto."},
    {3265, "No se encontró el elemento en la colección que corresponde con el nombre o el ordinal pedido."},
    {3421, "La aplicación usa un valor del tipo equivocado para la operación actual."},
    {3704, "No se permite realizar esta operación si el objeto está cerrado."},
    {3705, "No se permite realizar esta operación si el objeto está abierto."},
    {3709, "No se puede usar la conexión para realizar esta operación. Está cerrada o no es válida en este contexto."},
    {8002, "Número de puerto no válido"},
    {30009, "Valor de fila no válido"},
    {32811, "No se encontró el elemento"},
    {35601, "Elemento no encontrado"},
    {35602, "La clave no es única en la colección"},
};

}  // namespace

// The base class is built before the members, so runtime_error copies the description for what()
// before description_ takes the moved string.
VbError::VbError(long number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

VbError VbError::of(long number, std::string source) {
  std::string text = ErrorText(number);
  // A number missing from the catalogue still gets a text, so the description of an error built
  // here is never empty.
  if (text.empty()) text = "Error definido por la aplicación o el objeto";
  return VbError(number, std::move(text), std::move(source));
}

std::string ErrorText(long number) {
  // A linear scan of the table; for example, ErrorText(11) returns the division-by-zero text,
  // while an unlisted number falls through to "".
  for (const Entry& e : kCatalogue)
    if (e.number == number) return e.text;
  return "";
}

VbError AsVbError(std::exception_ptr e) {
  // A null exception_ptr has nothing to rethrow, so it becomes error 5 instead of reaching
  // rethrow_exception.
  if (!e) return VbError::of(5);
  try {
    // Rethrowing is how the exception's type is found. VbError derives from std::runtime_error, so
    // its handler must come before the std::exception one, or it would turn into error 5 and lose
    // its number.
    std::rethrow_exception(e);
  } catch (const VbError& v) {
    return v;
  } catch (const std::bad_alloc&) {
    return VbError::of(7);
  } catch (const std::exception& x) {
    // Keeps the exception's own text as the description, under number 5 and the default source.
    return VbError(5, x.what());
  } catch (...) {
    return VbError::of(5);
  }
}

namespace {

template <class It>
bool RunRange(It first, It last, const ErrorHandler& onError, int* answer) {
  // Set first so that a run in which no step fails reports 0.
  if (answer) *answer = 0;
  for (It it = first; it != last; ++it) {
    for (;;) {
      try {
        // An empty Step is treated as a step that succeeded.
        if (*it) (*it)();
        break;
      } catch (...) {
        const VbError err = AsVbError(std::current_exception());
        // With no handler the answer is 0, which is neither retry nor ignore, so the first error
        // ends the run with false.
        const int a = onError ? onError(err) : 0;
        if (answer) *answer = a;
        // Retry has no limit. If the handler answers 4, 4 and then 5, the step runs three times
        // and the run continues, and *answer stays 5 even if every later step succeeds.
        if (a == vbRetry) continue;
        if (a == vbIgnore) break;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool RunSteps(std::initializer_list<Step> steps, const ErrorHandler& onError, int* answer) {
  return RunRange(steps.begin(), steps.end(), onError, answer);
}

bool RunSteps(const std::vector<Step>& steps, const ErrorHandler& onError, int* answer) {
  return RunRange(steps.begin(), steps.end(), onError, answer);
}

}  // namespace vb
