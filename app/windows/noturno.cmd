@echo off
rem The nightly run of tarvelo-sync.exe for the Task Scheduler, in cmd alone (Windows 7 to 11):
rem   noturno.cmd EMPRESA [further options of tarvelo-sync.exe]
rem from the folder it is in, whatever folder it is started from. Each run's log lines go to
rem logs\YYYYMMDD-HHMMSS.log and its report to reports\YYYYMMDD-HHMMSS.json, named by the local
rem date and time it started; the summaries of all runs to logs\summaries.log. Logs and
rem reports of more than 30 days go. The exit status is tarvelo-sync.exe's (0 concluded,
rem 1 a failure, 2 a usage error or a blank company), which the Task Scheduler shows as the
rem task's Last Result. Registered by, for instance:
rem   schtasks /create /tn TarveloMFD /tr "C:\TarveloMFD\noturno.cmd 1" /sc daily /st 02:30
setlocal
cd /d "%~dp0"
if "%~1"=="" (
  echo usage: noturno.cmd EMPRESA [options of tarvelo-sync.exe] 1>&2
  exit /b 2
)
call :stamp
if not exist logs mkdir logs
if not exist reports mkdir reports
tarvelo-sync.exe --empresa %* --report "reports\%stamp%.json" > "logs\%stamp%.log" 2>> "logs\summaries.log"
set status=%errorlevel%
call :keep_30_days logs log
call :keep_30_days reports json
exit /b %status%

rem The local date and time as YYYYMMDD-HHMMSS, in a form that does not follow the system's
rem language as %DATE% and %TIME% do: from wmic, which Windows 11 no longer has from 24H2 on,
rem else from the stamp robocopy puts on its error lines, YYYY/MM/DD hh:mm:ss in every language
rem (its source "|" is no folder, so it copies nothing). Without either, "undated".
:stamp
set stamp=
for /f "skip=1 tokens=1" %%d in ('wmic os get LocalDateTime 2^>nul') do (
  if not defined stamp call :stamp_from "%%d"
)
if defined stamp goto :eof
for /f "tokens=1,2" %%a in ('robocopy "|" . /njh /njs 2^>nul') do (
  if not defined stamp call :stamp_from "%%a%%b"
)
if not defined stamp set stamp=undated
goto :eof

rem The stamp from the first 14 characters of %1 when they are digits, with robocopy's / and :
rem left out: wmic's 20240115023000.123000-180, robocopy's 2024/01/15 and 02:30:00 run together.
:stamp_from
if "%~1"=="" goto :eof
set digits=%~1
set digits=%digits:/=%
if not defined digits goto :eof
set digits=%digits::=%
if not defined digits goto :eof
set digits=%digits:~0,14%
if "%digits:~13,1%"=="" goto :eof
for /f "delims=0123456789" %%x in ("%digits%") do goto :eof
set stamp=%digits:~0,8%-%digits:~8,6%
goto :eof

rem Deletes the runs' files of folder %1 with extension %2 last written more than 30 days ago;
rem where there is no forfiles (wine), all but the newest 30 by their names, one a night.
:keep_30_days
forfiles /p "%CD%\%1" /m ????????-??????.%2 /d -30 /c "cmd /c del @path" > nul 2>&1
if not errorlevel 9009 goto :eof
for /f "skip=30 delims=" %%f in ('dir /b /o-n "%1\????????-??????.%2" 2^>nul') do del "%1\%%f"
goto :eof
