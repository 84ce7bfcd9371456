/*
 * Wraps one Connection's BeginTrans, CommitTrans and RollbackTrans so that a transaction still
 * open when the object is destroyed is rolled back.
 */
#include "outside/data/Transaction.h"

#include <exception>

#include "outside/data/Ado.h"
#include "outside/runtime/ErrorLog.h"
#include "outside/runtime/VbError.h"

namespace ado {

Transaction::Transaction(Connection& cn) : Transaction(cn, cn.IsolationLevel) {}

Transaction::Transaction(Connection& cn, int isolationLevel) : cn_(cn) {
  const int own = cn_.IsolationLevel;
  cn_.IsolationLevel = isolationLevel;
  try {
    cn_.BeginTrans();
  } catch (...) {
    cn_.IsolationLevel = own;
    throw;
  }
  cn_.IsolationLevel = own;
  open_ = true;
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    if (cn_.TransactionLevel() > 0) cn_.RollbackTrans();
  } catch (...) {
    try {
      sys::AppendErrorLog("RollbackTrans", "No se pudo deshacer la transacción: " +
                                               vb::AsVbError(std::current_exception()).description());
    } catch (...) {
      // Nowhere left to report it; a destructor must not throw.
    }
  }
}

void Transaction::commit() {
  cn_.CommitTrans();
  // Cleared only after CommitTrans returns, so a failed commit stays open for the destructor.
  open_ = false;
}

void Transaction::rollback() {
  // Cleared first, so a failing rollback is not retried by the destructor.
  open_ = false;
  cn_.RollbackTrans();
}

}  // namespace ado
