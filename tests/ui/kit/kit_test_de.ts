<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the widget kit's tests: the form texts and titles of
     the dialogs, so that language changes and the German layouts can be
     checked. Not the program's catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ExtendedMsg</name>
    <message><source>Yes</source><translation>Ja</translation></message>
    <message><source>No</source><translation>Nein</translation></message>
    <message><source>Cancel</source><translation>Abbrechen</translation></message>
</context>
<context>
    <name>ExtendedMessageDlg</name>
    <message><source>Salvorix</source><translation>Salvorix (Deutsch)</translation></message>
</context>
<context>
    <name>ExtendedMediumMsg</name>
    <message><source>OK</source><translation>OK</translation></message>
</context>
<context>
    <name>ExtendedSmallMsg</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>View Details</source><translation>Details</translation></message>
</context>
<context>
    <name>MemoryWarningDlg</name>
    <message><source>Continue</source><translation>Weiter</translation></message>
    <message><source>Abort Scan</source><translation>Scan abbrechen</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Your Computer is low on memory.&lt;/p&gt;&lt;p&gt;To restore enough memory for program to work correctly, you may close all open applications. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ihr Computer hat zu wenig Arbeitsspeicher.&lt;/p&gt;&lt;p&gt;Schließen Sie alle geöffneten Anwendungen, damit das Programm wieder genug Speicher hat. &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
</context>
<context>
    <name>MemoryWarning</name>
    <message><source>Low Memory</source><translation>Wenig Arbeitsspeicher</translation></message>
</context>
<context>
    <name>MemoryWarnConfirm</name>
    <message><source>Low Memory</source><translation>Wenig Arbeitsspeicher</translation></message>
</context>
<context>
    <name>MemoryWarnConfirmDlg</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;The software will continue to scan but may terminate abruptly due to low memory.&lt;/p&gt;&lt;p&gt;In case program terminates, run the scan on a different computer with more memory (RAM).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die Software scannt weiter, kann aber wegen zu wenig Arbeitsspeicher plötzlich enden.&lt;/p&gt;&lt;p&gt;Falls das Programm endet, scannen Sie auf einem Computer mit mehr Arbeitsspeicher (RAM).&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
</context>
<context>
    <name>ImageCreatedMessageMsg</name>
    <message><source>OK</source><translation>OK</translation></message>
</context>
<context>
    <name>ImageCreatedMessageDlg</name>
    <message><source>Image Created</source><translation>Abbild erstellt</translation></message>
</context>
<context>
    <name>MsgDlg</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>Scanning Completed Successfully!</source><translation>Scan erfolgreich abgeschlossen!</translation></message>
</context>
<context>
    <name>MsgInfoDlg</name>
    <message><source>Scan Completed</source><translation>Scan abgeschlossen</translation></message>
</context>
<context>
    <name>QFullVersionDialog</name>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Generating preview of files with size more than 25 MB will take some time.&lt;/p&gt;&lt;p&gt;Click 'Proceed' to preview file.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die Vorschau von Dateien über 25 MB dauert einige Zeit.&lt;/p&gt;&lt;p&gt;Klicken Sie auf 'Fortfahren', um die Vorschau zu sehen.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>Do not show this message again</source><translation>Diese Meldung nicht mehr zeigen</translation></message>
    <message><source>Cancel</source><translation>Abbrechen</translation></message>
    <message><source>Proceed</source><translation>Fortfahren</translation></message>
</context>
<context>
    <name>FullVersionDlg</name>
    <message><source>Preview</source><translation>Vorschau</translation></message>
</context>
<context>
    <name>RawZozozudiMessageDlg</name>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;In this case, selected physical disk will be scanned using the file signatures.&lt;/p&gt;&lt;p&gt;Scan results will show file names as a combination of alphanumeric characters in place of original names.&lt;/p&gt;&lt;p&gt;This option is useful when no other recovery option is successful. It is highly recommended to scan ‘Connected Drives’ before scanning a physical disk.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die gewählte physische Festplatte wird anhand der Dateisignaturen gescannt.&lt;/p&gt;&lt;p&gt;Die Ergebnisse zeigen Dateinamen aus Buchstaben und Ziffern statt der ursprünglichen Namen.&lt;/p&gt;&lt;p&gt;Diese Option hilft, wenn keine andere Wiederherstellung Erfolg hatte. Scannen Sie zuerst die ‚Verbundenen Laufwerke‘.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>Cancel</source><translation>Abbrechen</translation></message>
    <message><source>Proceed</source><translation>Fortfahren</translation></message>
</context>
<context>
    <name>RawZozozudiMessage</name>
    <message><source>Confirm Physical Disk Scan</source><translation>Scan der physischen Festplatte bestätigen</translation></message>
</context>
<context>
    <name>SwitchToDeepScanDialog</name>
    <message><source>Deep Scan</source><translation>Tiefenscan</translation></message>
</context>
<context>
    <name>FileMask</name>
    <message><source>Deleted List</source><translation>Gelöschte Dateien</translation></message>
</context>
<context>
    <name>DeepScanDlg</name>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;'Deep Scan' needs to be run to list deleted data. This step will clear the already displayed scan results.&lt;/p&gt;&lt;p&gt;Do you want to run 'Deep Scan' to list deleted data?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Um gelöschte Daten aufzulisten, ist ein 'Tiefenscan' nötig. Die angezeigten Ergebnisse werden dabei gelöscht.&lt;/p&gt;&lt;p&gt;Möchten Sie den 'Tiefenscan' starten?&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
    <message><source>Yes</source><translation>Ja</translation></message>
    <message><source>No</source><translation>Nein</translation></message>
</context>
<context>
    <name>DeepScanInfoDlg</name>
    <message><source>Deep Scan</source><translation>Tiefenscan</translation></message>
</context>
<context>
    <name>SaveMessageDlg</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Data saved successfully at the selected destination.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source><translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Die Daten wurden am gewählten Ziel gespeichert.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation></message>
</context>
<context>
    <name>SaveMessageWdgt</name>
    <message><source>View Data</source><translation>Daten anzeigen</translation></message>
    <message><source>View Hash</source><translation>Hash anzeigen</translation></message>
    <message><source>Save</source><translation>Speichern</translation></message>
</context>
</TS>
