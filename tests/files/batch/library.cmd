@echo off
setlocal EnableExtensions EnableDelayedExpansion
:: Echo.Eval2DebugOut and friends: a routine library with a macro prefix.
set "IF_VERBOSE=rem"
if /i "%~1"=="-v" set "IF_VERBOSE="
set "EXEC=call"
set "par=%~1"
if ""=="!par:-v=!" (goto noargs)
if /i "%~1"=="/f" (
    set FORCE=1
) else if /i "%~1"=="/q" (
    set QUIET=1
) else (
    set FORCE=
)
%IF_VERBOSE% goto :Echo
%EXEC% call ::Trim par
call :Count result "a b c"
echo Count: %result%
goto ^
finish

:#############################################################
:Echo
echo verbose on
goto :eof

:#############################################################
:Trim
for /f "tokens=* delims= " %%a in ("!%~1!") do set "%~1=%%a"
exit /b

:#-----------------------------------------------------------#
:Count
setlocal
set n=0
for %%w in (%~2) do set /a n+=1
endlocal & set "%~1=%n%"
exit /b 0

:noargs
echo No arguments. 1>&2
:finish
dir /b 2>nul | find /c /v "" >nul
if !errorlevel! neq 0 (echo none) else (echo some)
endlocal
