#include "app/memory_use.h"

namespace tarvelo {

// The Windows heap already takes blocks of half a megabyte and more straight from the system,
// and gives them back when they are freed.
void give_large_blocks_back() {}

}  // namespace tarvelo
