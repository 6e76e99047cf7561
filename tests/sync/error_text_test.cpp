/*
 * Checks how a failure becomes the text shown: the innermost non-empty message of a nested
 * exception chain, closed with a full stop where its last character calls for one. nested() builds
 * the chains as exception pointers, and the test rethrows them to hand error_box_text() a caught
 * std::exception.
 */
#include "sync/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo::testing {
namespace {

// The last byte decides: above '.' (2E) a stop is added, as for ':' (3A) or 'o' (6F); '!' (21),
// ',' (2C) and '-' (2D) lie below it and get none.
TEST(ErrorText, FullStopAfterACharacterAboveTheFullStop) {
  struct Case {
    std::string text, shown;
  };
  const std::vector<Case> cases = {
      {"Sem conexao", "Sem conexao."},
      {"porta 5432", "porta 5432."},
      {"valor:", "valor:."},
      {"pronto?", "pronto?."},
      {"conexão", "conexão."},
      {"fim.", "fim."},
      {"Erro!", "Erro!"},
      {"a,", "a,"},
      {"(x)", "(x)"},
      {"espaço ", "espaço "},
      {"-", "-"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(with_full_stop(c.text), c.shown) << '"' << c.text << '"';
}

// Throws outer with inner nested in it; inner may itself hold a nested failure.
std::exception_ptr nested(const std::string& outer, std::exception_ptr inner) {
  try {
    try {
      // throw_with_nested() stores the exception being handled, so inner has to be caught before
      // outer is thrown. inner must not be null, which rethrow_exception() does not allow.
      std::rethrow_exception(inner);
    } catch (...) {
      std::throw_with_nested(std::runtime_error(outer));
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(ErrorText, InnermostNonEmptyMessageOfANestedChain) {
  const auto plain = std::make_exception_ptr(std::runtime_error("raiz"));
  const auto empty = std::make_exception_ptr(std::runtime_error(""));
  struct Case {
    std::string name;
    std::exception_ptr error;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"single", plain, "raiz."},
      {"two levels", nested("fora", plain), "raiz."},
      {"three levels", nested("fora", nested("meio", plain)), "raiz."},
      {"empty innermost", nested("fora", nested("meio", empty)), "meio."},
      {"all empty", nested("", empty), ""},
      {"not a std::exception inside", nested("fora", std::make_exception_ptr(42)), "fora."},
  };
  for (const Case& c : cases) {
    try {
      // Caught by reference below, since a copy as std::exception would lose the nested part.
      std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
      EXPECT_EQ(error_box_text(e), c.shown) << c.name;
    }
  }
}

}  // namespace
}  // namespace tarvelo::testing
