// One transaction on a connection as an object, so that no path out of a block of work leaves
// the transaction open.
#pragma once

namespace ado {

class Connection;

// Begins in the constructor, commits on commit(), and rolls back in the destructor unless it
// was committed or rolled back already. The destructor never throws: a rollback that fails
// there (a lost connection) leaves a line in the error log instead.
class Transaction {
 public:
  explicit Transaction(Connection& cn);
  // Begins at `isolationLevel`; the connection keeps its own level for what follows.
  Transaction(Connection& cn, int isolationLevel);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Raises as CommitTrans does; a commit that failed is still rolled back by the destructor.
  void commit();
  // Raises as RollbackTrans does; the transaction is over either way.
  void rollback();

 private:
  Connection& cn_;
  bool open_ = false;
};

}  // namespace ado
