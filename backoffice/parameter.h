// A parameter ($n) of a statement: the column its value meets, which tells how it is bound.
#pragma once

namespace tarvelo {

// A number is checked and sent in its canonical form; a text goes as it comes.
enum class Kind { kNumber, kText };

struct Parameter {
  const char* column;  // the column its value is stored in or compared with
  Kind kind;
};

}  // namespace tarvelo
