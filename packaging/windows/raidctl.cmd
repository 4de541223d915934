@echo off
rem raidctl: the RAID console, with the bridge and the jars of this folder.
setlocal
set "here=%~dp0"
if defined JAVA_HOME (set "java=%JAVA_HOME%\bin\java.exe") else (set "java=java")
"%java%" "-Dcom.kelvora.raid.library.path=%here:~0,-1%" -jar "%here%raidctl.jar" %*
