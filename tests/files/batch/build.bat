@echo off
rem Builds the project in Release or Debug.
setlocal
set CONFIG=Release
if /i "%~1"=="debug" set CONFIG=Debug
if /i "%~1"=="clean" goto clean

where cmake >nul 2>&1
if errorlevel 1 (
    echo cmake is not on the PATH.
    exit /b 1
)

if not exist build mkdir build
pushd build
cmake .. -G "NMake Makefiles" -DCMAKE_BUILD_TYPE=%CONFIG% || goto failed
nmake || goto failed
popd
echo Build of %CONFIG% done.
exit /b 0

:clean
if exist build rmdir /s /q build
echo Cleaned.
exit /b 0

:failed
popd
echo Build failed with code %errorlevel%.
exit /b 1
