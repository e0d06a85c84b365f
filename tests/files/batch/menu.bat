@ECHO OFF
REM Main menu for the office PC
:MENU
CLS
ECHO.
ECHO    1  Word processor
ECHO    2  Spreadsheet
ECHO    3  Games
ECHO    4  Back up drive C: to A:
ECHO    5  Quit to DOS
ECHO.
CHOICE /C:12345 Choose
IF ERRORLEVEL 5 GOTO QUIT
IF ERRORLEVEL 4 GOTO BACKUP
IF ERRORLEVEL 3 GOTO GAMES
IF ERRORLEVEL 2 GOTO CALC
IF ERRORLEVEL 1 GOTO WORD
GOTO MENU

:WORD
CD \WP51
WP
CD \
GOTO MENU

:CALC
CD \LOTUS
123
CD \
GOTO MENU

:GAMES
CD \GAMES
MENU
CD \
GOTO MENU

:BACKUP
IF "%1"=="/Q" GOTO QUIET
ECHO Put a formatted disk in drive A: and
PAUSE
:QUIET
XCOPY C:\DATA\*.* A:\ /S
IF ERRORLEVEL 4 ECHO Not enough memory or a bad disk.
IF ERRORLEVEL = 1 GOTO BADCOPY
GOTO MENU

:BADCOPY
ECHO The backup did not complete.
PAUSE
GOTO MENU

:QUIT
CLS
