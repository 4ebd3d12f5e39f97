<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts for the preview window's tests, so that the window is seen
     to translate its links. Not the program's catalogue. -->
<TS version="2.1" language="de_DE">
<context>
    <name>QPreviewWindow</name>
    <message><source>List of files you can preview</source><translation>Liste der Dateien mit Vorschau</translation></message>
    <message><source>Know More</source><translation>Mehr erfahren</translation></message>
</context>
</TS>
