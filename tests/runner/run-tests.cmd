@echo off
rem Runs the test programs of this folder and writes test-report.txt beside
rem this file (see ReadMe.txt). Options, all optional:
rem   /full-drive E:   the disk-full cases run on drive E:, a small drive
rem                    that they may fill (a few MiB; an emptied USB stick)
rem   /only TEXT       only the tests whose name holds TEXT
rem   /nopause         no "Press Enter" at the end
setlocal
"%~dp0test-runner.exe" %*
exit /b %errorlevel%
