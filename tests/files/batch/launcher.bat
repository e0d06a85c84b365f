@echo off
rem Starts the application with the bundled runtime.
setlocal
set "APP_HOME=%~dp0"
if "%APP_HOME:~-1%"=="\" set "APP_HOME=%APP_HOME:~0,-1%"
set "JAVA=%APP_HOME%\runtime\bin\java.exe"
if not exist "%JAVA%" (
    echo The runtime is missing: %JAVA%
    pause
    exit /b 2
)
set ARGS=
:collect
if "%~1"=="" goto run
set ARGS=%ARGS% "%~1"
shift
goto collect
:run
"%JAVA%" -Xmx512m -jar "%APP_HOME%\lib\app.jar" %ARGS%
exit /b %errorlevel%
