@echo off
rem Installs the service; run as administrator.
net session >nul 2>&1 || (echo Run this as administrator.& exit /b 1)
set "SRC=%~dp0bin"
set "DST=%ProgramFiles%\Widget"
if not exist "%DST%" md "%DST%"
xcopy /y /e "%SRC%\*" "%DST%\" >nul
if errorlevel 1 (
    echo Copy failed.
    goto end
) else (
    echo Copied.
)
sc query Widget >nul 2>&1
if %errorlevel% equ 0 (
    sc stop Widget >nul
) else (
    sc create Widget binPath= "%DST%\widget.exe" start= auto
)
sc start Widget
:end
echo Done.
