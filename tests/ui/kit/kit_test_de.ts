<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the widget kit's tests: every form text of the
     dialogs, so that a language change and the German layouts can be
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
</TS>
