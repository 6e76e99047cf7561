// How the program's heap gives freed memory back: one implementation per platform (app/unix/,
// app/windows/).
#pragma once

namespace tarvelo {

// Blocks of some hundred kilobytes and more (a batch's records, the values of its insert) go
// back to the system when freed. A run frees such blocks a batch at a time; kept in the heap,
// they would add a fifth to what it holds. Call it first in main.
void give_large_blocks_back();

}  // namespace tarvelo
