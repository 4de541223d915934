@echo off
rem raidctl: the RAID console, with the bridge and the jars of this folder.
setlocal
set "here=%~dp0"
rem The simulated machine lasts from one run to the next in a state file:
rem VORMEX_STATE when it is set, else %LOCALAPPDATA%\vormex\machine.json.
rem (No parenthesised blocks: a path holding ")" would end them early.)
if defined VORMEX_STATE goto state_chosen
if not defined LOCALAPPDATA goto state_chosen
if not exist "%LOCALAPPDATA%\vormex\" mkdir "%LOCALAPPDATA%\vormex"
set "VORMEX_STATE=%LOCALAPPDATA%\vormex\machine.json"
:state_chosen
if defined JAVA_HOME (set "java=%JAVA_HOME%\bin\java.exe") else (set "java=java")
rem Which java.exe that is, for the messages: JAVA_HOME's, or the first on the PATH.
set "found=%java%"
if not defined JAVA_HOME for %%j in (java.exe) do set "onpath=%%~$PATH:j"
if defined onpath set "found=%onpath%"
rem The DLLs are 32-bit: a 64-bit JVM cannot load them.
set "settings=%TEMP%\raidctl-java-%RANDOM%%RANDOM%.txt"
"%java%" -XshowSettings:properties -version >"%settings%" 2>&1
set "model="
for /f "usebackq tokens=2 delims==" %%m in (`type "%settings%" ^| find "sun.arch.data.model"`) do set "model=%%m"
del "%settings%" >nul 2>&1
if "%model%"==" 32" goto java_ok
if not defined model goto no_java
>&2 echo raidctl.cmd: %found% is a %model:~1%-bit Java runtime, and the DLLs of this folder are 32-bit: set JAVA_HOME to a 32-bit Java 17 or later
exit /b 1
:no_java
>&2 echo raidctl.cmd: %found% does not run as a Java runtime: set JAVA_HOME to a 32-bit Java 17 or later
exit /b 1
:java_ok
rem The folder without its final backslash would read as "C:" for a drive
rem root (that drive's current folder), and with it the backslash would
rem escape the closing quote: "R:\." names the folder itself.
"%java%" "-Dcom.kelvora.raid.library.path=%here%." -jar "%here%raidctl.jar" %*
