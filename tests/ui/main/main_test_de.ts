<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the option menu's tests: the six headings, More and a
     few entries, so that a language change can be checked. Not the
     program's catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>CustomZozozudiOptionWidget</name>
    <message><source>Forensic Case</source><translation>Forensischer Fall</translation></message>
    <message><source>Data Recovery</source><translation>Datenrettung</translation></message>
    <message><source>Disk Image</source><translation>Datenträgerabbild</translation></message>
    <message><source>Settings</source><translation>Einstellungen</translation></message>
    <message><source>Other Recovery Options</source><translation>Weitere Optionen</translation></message>
    <message><source>Forensic Options</source><translation>Forensische Optionen</translation></message>
    <message><source>More ...</source><translation>Mehr ...</translation></message>
    <message><source>General</source><translation>Allgemein</translation></message>
    <message><source>Find File by Hash</source><translation>Datei über Hash finden</translation></message>
</context>
</TS>
