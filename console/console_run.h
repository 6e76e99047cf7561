// What tarvelo-sync does around a run and a reconcile alike: the facts that their summary and
// report tell, taken as they start and as they end; the session logged in; a failure or a signal
// turned into its message and the exit status (console.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "backoffice/backoffice.h"
#include "console/console_host.h"
#include "console/run_report.h"
#include "console/signal_watch.h"
#include "console/texts.h"
#include "sync/settings.h"

namespace tarvelo {

// The facts known as a run starts: the file, with its size and digest when `described` (none
// when it cannot be read, which the run then tells), the database, the start.
RunFacts facts_at_start(const std::filesystem::path& file, const Settings& settings,
                        bool described);

// A run, or a reconcile, as the console holds it from its start: the signal watch, the back
// office, whose waits a signal interrupts, and the host on the standard streams. The settings
// and the texts must outlive it.
class ConsoleRun {
 public:
  ConsoleRun(const Settings& settings, const ConsoleTexts& texts);
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // Logs the back office in with the settings' server and `password`, then returns what `work`
  // returns, the exit status. A log-in that leaves the session closed, a failure thrown, or a
  // signal goes to `facts` (outcome "failed" unless `work` set another first, or "interrupted")
  // and to standard error, and gives the exit status that says so.
  int logged_in(const std::string& password, RunFacts& facts, const std::function<int()>& work);
  // The facts of its end: the time since it started, the end, the line count the host was told.
  void ended(RunFacts& facts) const;

  BackOffice& back_office() { return back_office_; }
  ConsoleHost& host() { return host_; }

 private:
  const Settings& settings_;
  const ConsoleTexts& texts_;
  SignalWatch signals_;
  BackOffice back_office_;
  ConsoleHost host_;
  const std::chrono::steady_clock::time_point started_;
};

}  // namespace tarvelo
