@echo off
rem Parses options /v /o:FILE and passes on the rest.
set VERBOSE=
set OUT=
:next
if "%~1"=="" goto done
if /i "%~1"=="/v" (set VERBOSE=1& shift & goto next)
set "ARG=%~1"
if /i "%ARG:~0,3%"=="/o:" (set "OUT=%ARG:~3%"& shift & goto next)
echo Unknown option %1
exit /b 1
:done
if defined VERBOSE echo Output to %OUT%
%VERBOSE_CMD% call :report
goto :eof
:report
echo report
goto :eof
