// What data-entry forms ask about a typed code: the article it names (ids, bar codes,
// supplier codes, quantity and lot prefixes, scale labels), the account it names, and whether
// a VAT rate is one of the enabled rates.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "outside/data/Ado.h"
#include "outside/runtime/Variant.h"

// The scale-label settings and the program's role come from the session (gMascaraBalanza(),
// gDecimalesBalanza(), gRolPrograma() in common/Sesion.h).

// True when an article answers to `codigo`; see the arguments' comments in the source.
// `registro` receives the recordset left on the found row (or the last, empty, query).
bool BuscarArticulo(std::string& codigo, std::unique_ptr<ado::Recordset>& registro, bool soloLectura,
                    bool& porCodigoBarra, std::string& descripcion, const std::string& cuentaProveedor,
                    std::string& unidadBase, const std::string& idLista, double& cantidad, vb::Currency& importe,
                    std::string& lote, const std::string& tipoComprobante, int16_t& avisoUnidad);

// True when an account of MA_CUENTAS has `codigo` as Codigo or as CodigoOpcional; `codigo`
// then holds its real Codigo.
bool BuscarCuenta(std::string& codigo, std::unique_ptr<ado::Recordset>& registro, bool soloLectura,
                  bool& porCodigoOpcional);

// True when the rate equals one of the settings PIVA, PIVAREC, PIVADIF, PIVADIF1, PIVADIF2.
bool EsAlicuotaIva(float tasa);
