<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French unit texts for the byte-count text's test. Not the program's catalogue. -->
<TS version="2.1" language="fr_FR">
<context>
    <name>QObject</name>
    <message><source> KB</source><translation> Ko</translation></message>
    <message><source> MB</source><translation> Mo</translation></message>
    <message><source> GB</source><translation> Go</translation></message>
    <message><source> TB</source><translation> To</translation></message>
</context>
</TS>
