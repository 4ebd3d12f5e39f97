<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the floating panels' tests: every text of the scan
     bar and the More Tools panel, and a drop-down text too long for its tile, so that a language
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
<context>
    <name>MoreToolsWdgt</name>
    <message><source>Close</source><translation>Schließen</translation></message>
    <message><source>More Tools</source><translation>Weitere Werkzeuge</translation></message>
    <message><source>Drive Monitor</source><translation>Laufwerksmonitor</translation></message>
    <message><source>Photo Repair</source><translation>Fotoreparatur</translation></message>
    <message><source>Video Repair</source><translation>Videoreparatur</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Check the health of your disk.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Prüfen Sie den Zustand Ihres Laufwerks.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Repair corrupt photos.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Beschädigte Fotos reparieren.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Repair corrupt videos.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Beschädigte Videos reparieren.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
</context>
<context>
    <name>myCustomWidgetAction</name>
    <message><source>Verify Case by Hash</source><translation>Überprüfung des forensischen Falls anhand seines Hashwerts</translation></message>
    <message><source>Find File by Hash</source><translation>Datei suchen</translation></message>
</context>
</TS>
