// What a program does with its standard descriptors before anything else opens one: one
// implementation per platform (app/unix/, app/windows/).
#pragma once

namespace tarvelo {

// Opens the null device onto each of 0, 1 and 2 that is closed, as cron and some service managers
// start programs: otherwise the next descriptors opened (the signal watch's, the connection's
// socket) would take those numbers, and the log lines would go into them. Call it first in main.
void open_closed_standard_descriptors();

// A write to a pipe whose reader has gone then fails with EPIPE, which the run reports as a
// refused log, instead of ending the program at once without its summary and its report.
void ignore_broken_pipes();

}  // namespace tarvelo
