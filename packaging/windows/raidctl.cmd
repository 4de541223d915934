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
"%java%" "-Dcom.kelvora.raid.library.path=%here:~0,-1%" -jar "%here%raidctl.jar" %*
