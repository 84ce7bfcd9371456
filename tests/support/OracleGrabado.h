// An Oracle connection without a server: while an OracleGrabado lives, every connection opened
// on the Oracle provider gets an engine that records each text it is handed (and the count the
// ODBC provider sends before a streamed selection) and answers without rows, or with the one
// value the test gives. What a test then
// reads is exactly what an Oracle server would have been sent. It also keeps what each open was
// handed (the mapped connection target and the password), and can stand in for SQL Server too.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/data/Ado.h"
#include "outside/data/Driver.h"

namespace soporte {

// What one open was handed.
struct Apertura {
  ado::ConnectionTarget destino;
  std::string password;
};

class MotorOracleGrabador final : public ado::detail::Driver {
 public:
  using Respuesta = std::function<std::optional<std::string>(const std::string& sql)>;
  MotorOracleGrabador(std::vector<std::string>& textos, const Respuesta& respuesta,
                      std::vector<Apertura>* aperturas = nullptr, ado::Provider proveedor = ado::Provider::Oracle,
                      const std::optional<ado::Error>* rechazo = nullptr)
      : textos_(textos), respuesta_(respuesta), aperturas_(aperturas), proveedor_(proveedor), rechazo_(rechazo) {}
  ado::Provider provider() const override { return proveedor_; }
  void open(const ado::ConnectionTarget& destino, const std::string& password, int) override {
    if (aperturas_) aperturas_->push_back({destino, password});
    if (rechazo_ && *rechazo_) throw ado::detail::DriverError(**rechazo_);
  }
  void close() override { ++generation_; }
  std::unique_ptr<ado::detail::Cursor> execute(const std::string& sql, const std::vector<vb::Variant>&, int,
                                               bool) override {
    textos_.push_back(sql);
    auto c = std::make_unique<SinResultados>();
    if (respuesta_) c->valor = respuesta_(sql);
    return c;
  }
  long countRows(const std::string& sql, const std::vector<vb::Variant>&, int) override {
    textos_.push_back(ado::detail::CountStatement(sql));
    return 0;
  }
  bool concurrentCursors() const override { return false; }
  void begin(int) override {}
  void commit() override {}
  void rollback() override {}
  void setIsolation(int) override {}
  int64_t lastInsertId() override { return 0; }
  std::string databaseName() override { return "ORCL"; }
  std::string quoteIdentifier(const std::string& name) const override { return "\"" + name + "\""; }
  std::vector<std::string> primaryKey(const std::string&) override { return {}; }
  ado::detail::SchemaTable tables(const std::string&, const std::string&) override {
    return {ado::detail::SchemaTablesLayout(), {}};
  }
  ado::detail::SchemaTable columns(const std::string&, const std::string&) override {
    return {ado::detail::SchemaColumnsLayout(), {}};
  }

 private:
  // No result at all, or one row of one text column when the test answers the statement.
  struct SinResultados final : ado::detail::Cursor {
    bool nextResult() override {
      if (!valor || dado) return false;
      dado = true;
      ado::detail::Column c;
      c.name = "VALOR";
      c.definedSize = 255;
      cols = {c};
      return true;
    }
    bool hasColumns() const override { return !cols.empty(); }
    const std::vector<ado::detail::Column>& columns() const override { return cols; }
    long rowsAffected() const override { return -1; }
    bool fetch(vb::Variant* const* celdas) override {
      if (!valor || leido) return false;
      leido = true;
      *celdas[0] = vb::Variant(*valor);
      return true;
    }
    std::optional<std::string> valor;
    bool dado = false, leido = false;
    std::vector<ado::detail::Column> cols;
  };
  std::vector<std::string>& textos_;
  Respuesta respuesta_;
  std::vector<Apertura>* aperturas_;
  ado::Provider proveedor_;
  const std::optional<ado::Error>* rechazo_;
};

class OracleGrabado {
 public:
  OracleGrabado() {
    ado::SetDriverFactory([this](ado::Provider p) -> std::shared_ptr<ado::detail::Driver> {
      if (p != ado::Provider::Oracle && !(tambienSqlServer && p == ado::Provider::SqlServer)) return nullptr;
      return std::make_shared<MotorOracleGrabador>(textos, respuesta, &aperturas, p, &rechazo);
    });
  }
  ~OracleGrabado() { ado::SetDriverFactory(nullptr); }
  OracleGrabado(const OracleGrabado&) = delete;
  OracleGrabado& operator=(const OracleGrabado&) = delete;
  // The connection string of the program's Oracle login.
  static std::string Cadena() { return "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=VENTAS;Password=clave9;"; }
  std::vector<std::string> textos;
  // The answer to a statement (one row, one text column); nullopt: no rows.
  MotorOracleGrabador::Respuesta respuesta;
  // Every open, in order.
  std::vector<Apertura> aperturas;
  // SQL Server connections get the same stand-in (they open whatever their login).
  bool tambienSqlServer = false;
  // What the server answers to every open instead of accepting it (a refused login, say).
  std::optional<ado::Error> rechazo;
};

}  // namespace soporte
