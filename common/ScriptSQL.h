// Field/value SQL builder and the transaction script runner.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ado { class Recordset; }

// One (column, SQL literal) pair. Valor is already an SQL literal: "Null", 'text', 12.5.
struct CampoValor {
  std::string Campo;
  std::string Valor;
};

// Appends a pair to the session's list gCamposValores (nuevo = start a new list).
// "NULL" in any case gives Null; tipo "'" quotes (apostrophes doubled), "@" writes a number
// with a decimal point, anything else writes raw (apostrophes dropped). `valor` is not changed.
void AgregarCampoValor(const std::string& campo, std::string& valor, const std::string& tipo,
                       bool nuevo);
// Appends a pair quoted according to the ADO type of `campo` in the open recordset.
void AgregarCampoSegunTipo(ado::Recordset& rs, std::string& campo, std::string& valor, bool nuevo);
// Builds an INSERT (esUpdate false) or UPDATE statement from `campos`, appends it and then an
// empty entry to `sentencias`; clears `campos` to one empty pair unless `conservarLista`.
void ArmarSentenciaSQL(std::vector<CampoValor>& campos, std::vector<std::string>& sentencias,
                       const std::string& tabla, bool esUpdate, std::string& condicion,
                       bool conservarLista);
// Convenience over the session's list.
std::vector<CampoValor>& gCamposValores();

// The script text sent for a statement list: "BEGIN TRANSACTION " CR CR, then CR + each
// non-blank statement, then CR. "" when every entry is blank.
std::string ArmarScript(const std::vector<std::string>& sentencias);

// Runs the statement list as one transaction on ConexionDB. Any failure (any statement, or the
// COMMIT) rolls the whole script back, writes an AUX_ERR row and shows the errors under
// "Aviso al Operador!" (unless devolverDuplicado/devolverReferencia hand 2627/547 back in
// `mensaje`). A list of blank entries runs nothing and leaves the outputs untouched.
// `confirmar`, when given, reads inside the script's transaction, before the COMMIT, that the
// script wrote what it must (a row its UPDATE was meant to change may have been deleted by
// another program): false rolls the whole script back as a failure, said by `confirmar` itself.
void GActualizarDatoScript(const std::vector<std::string>& sentencias, bool& huboError,
                           int32_t& nroError, bool devolverDuplicado, bool devolverReferencia,
                           std::string& script, std::string& mensaje, bool mostrarMensaje,
                           const std::function<bool()>& confirmar = {});
