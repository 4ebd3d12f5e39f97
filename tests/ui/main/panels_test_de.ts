<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the floating panels' tests: every text of the scan
     bar, the More Tools panel and the hash drop-down, so that a language
     change can be checked. Not the program's catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>CustomScanWidget</name>
    <message><source>Next</source><translation>Weiter</translation></message>
    <message><source>Scan</source><translation>Scannen</translation></message>
    <message><source>Create</source><translation>Erstellen</translation></message>
    <message><source>Recover</source><translation>Wiederherstellen</translation></message>
    <message><source>Search</source><translation>Suchen</translation></message>
    <message><source>Resume</source><translation>Fortsetzen</translation></message>
    <message><source>Mount</source><translation>Einbinden</translation></message>
    <message><source>Continue</source><translation>Fortfahren</translation></message>
    <message><source>Save</source><translation>Speichern</translation></message>
    <message><source>Pause/Resume</source><translation>Anhalten/Fortsetzen</translation></message>
    <message><source>Stop</source><translation>Beenden</translation></message>
</context>
</TS>
