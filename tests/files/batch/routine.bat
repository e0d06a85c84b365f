@echo off
call :getname result
echo %result%
call :quit
goto :eof

:getname
setlocal
set "%~1=Quillan"
goto :eof

:quit
echo bye
exit
