<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>Trafilane</name>
    <message>
        <source>Impossible d&apos;ouvrir le fichier « %1 ».
%2</source>
        <translation>Cannot open the file.
%2</translation>
    </message>
    <message>
        <source>&amp;Grille	Ctrl+G</source>
        <translation>Grid	Ctrl+G</translation>
    </message>
    <message>
        <source>Temps %d   Débit %1.2f</source>
        <translation>Rate %1.2f   Time %d</translation>
    </message>
    <message>
        <source>Prêt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
