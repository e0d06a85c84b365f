@echo off
setlocal EnableDelayedExpansion
rem Counts the text files and lists the large ones.
set count=0
set large=
for %%f in (*.txt) do (
    set /a count+=1
    if %%~zf gtr 100000 (
        set "large=!large! %%~nxf"
    )
)
echo !count! files
if defined large echo Large: !large!
for /l %%i in (1,1,3) do (
    echo Pass %%i
    call :work %%i
)
goto :eof

:work
echo working on %1
ping -n 2 127.0.0.1 >nul
if errorlevel 1 echo ping failed
goto :eof
