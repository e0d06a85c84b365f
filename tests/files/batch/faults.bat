@echo off
set NAME = World
if %1==help goto usage
if errorlevel 0 echo always
set total=0
for %%f in (*.log) do (
    set /a total+=1
    echo %total%
)
echo !total!
goto fial
echo never runs
:usage
echo Usage
call :missing
for %a in (*.txt) do echo %a
echo %10
exit /b
