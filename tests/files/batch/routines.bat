@echo off
setlocal EnableExtensions
:: ---------------------------------------------------------------
:: A library of routines, called as  CALL routines.bat :name args
:: ---------------------------------------------------------------
if "%~1"=="" goto usage
set "ROUTINE=%~1"
shift
goto %ROUTINE%

:usage
echo Usage: %~nx0 :routine [arguments]
exit /b 1

:####################################################################
:: :trim VAR  - removes the blanks around the value of VAR
:####################################################################
:trim
setlocal EnableDelayedExpansion
set "value=!%~1!"
for /f "tokens=* delims= " %%a in ("!value!") do set "value=%%a"
:trim_end
if "!value:~-1!"==" " (
    set "value=!value:~0,-1!"
    goto trim_end
)
endlocal & set "%~1=%value%"
goto :eof

:####################################################################
:: :upper VAR - upper-cases the value of VAR
:####################################################################
:upper
for %%L in (A B C D E F G H I J K L M N O P Q R S T U V W X Y Z) do call set "%~1=%%%~1:%%L=%%L%%"
goto :eof

:#-------------------------------------------------------------------#
:: :exists FILE RESULTVAR - sets RESULTVAR to 1 when FILE is there
:#-------------------------------------------------------------------#
:exists
set "%~2=0"
if exist "%~1" set "%~2=1"
exit /b 0

:----
:: :log TEXT - appends a line with the time to the log
:----
:log
>>"%TEMP%\routines.log" echo [%DATE% %TIME%] %*
goto :eof
