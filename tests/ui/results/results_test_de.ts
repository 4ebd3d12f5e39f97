<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the result page's tests, so that the page is seen to
     translate its texts. Not the program's catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>ScanResultPageWdgt</name>
    <message><source>Classic List</source><translation>Klassische Liste</translation></message>
    <message><source>Calculating...</source><translation>Wird berechnet...</translation></message>
    <message><source>Go back</source><translation>Zurück</translation></message>
    <message><source>File Name</source><translation>Dateiname</translation></message>
</context>
</TS>
