@echo off
if exist x.txt (
    echo found
    :: a comment last in the block
)
echo "unclosed & echo done
if "%1"=="" (
    echo no argument
echo end
