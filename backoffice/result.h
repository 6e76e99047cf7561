// The rows a statement gave, owned until the object goes.
#pragma once

#include <memory>
#include <string>

struct pg_result;

namespace tarvelo {

class Result {
 public:
  Result() = default;
  explicit Result(pg_result* result);

  explicit operator bool() const { return result_ != nullptr; }
  pg_result* get() const { return result_.get(); }

  long rows() const;
  // The rows an INSERT stored.
  long affected() const;
  // A column of a row in its text form; empty for NULL. REQUIRES: row < rows().
  std::string text(int row, int column) const;
  // A column of a row that holds a whole number, as that number; throws DatabaseError when it
  // holds none. REQUIRES: row < rows().
  long number(int row, int column) const;

 private:
  struct Clear {
    void operator()(pg_result* result) const;
  };
  std::unique_ptr<pg_result, Clear> result_;
};

}  // namespace tarvelo
