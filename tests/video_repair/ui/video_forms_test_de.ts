<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test texts for the video repair forms: the window titles, the title
     label with its trailing blank and the empty text, each in its form's context, so that the tests
     see which texts the forms pass through the catalogue. Not the program's
     catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>VideoRepairWin</name>
    <message><source>Kinoveld</source><translation>Kinoveld (Testsprache)</translation></message>
    <message><source>Kinoveld </source><translation>Kinoveld (Testsprache) </translation></message>
    <message><source></source><translation>[leer]</translation></message>
</context>
<context>
    <name>repairFinishDialog</name>
    <message><source>Kinoveld - Repair Finished</source><translation>Kinoveld - Fertig</translation></message>
</context>
<context>
    <name>CloseDlg</name>
    <message><source>TextLabel</source><translation>Linie</translation></message>
</context>
<context>
    <name>StopDialog</name>
    <message><source>Kinoveld - Stop Repair</source><translation>Kinoveld - Stopp</translation></message>
</context>
</TS>
