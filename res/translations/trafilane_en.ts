<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>CExamplesMenu</name>
    <message>
        <source>E&amp;xemples</source>
        <translation>&amp;Examples</translation>
    </message>
    <message>
        <source>Aucun exemple installé</source>
        <translation>No example installed</translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir l&apos;exemple « %1 ».
%2</source>
        <translation>Cannot open the example &quot;%1&quot;.
%2</translation>
    </message>
</context>
<context>
    <name>CExportImageDlg</name>
    <message>
        <source>%1 x %2 pixels</source>
        <translation>%1 x %2 pixels</translation>
    </message>
    <message>
        <source>Exporter l&apos;image</source>
        <translation>Export Image</translation>
    </message>
    <message>
        <source>Image PNG au zoom de la fenêtre :</source>
        <translation>PNG image at the window&apos;s zoom:</translation>
    </message>
    <message>
        <source>&amp;Tout le circuit (%1)</source>
        <translation>&amp;Whole circuit (%1)</translation>
    </message>
    <message>
        <source>La &amp;partie visible (%1)</source>
        <translation>&amp;Visible part (%1)</translation>
    </message>
    <message>
        <source>Images PNG (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Exportation de l&apos;image...</source>
        <translation>Exporting the image...</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CGraphView</name>
    <message>
        <source>Simulation arrêtée : la taille de la grille a changé.</source>
        <translation>Simulation stopped: the grid size has changed.</translation>
    </message>
    <message>
        <source>Enregistrer sous</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Fichiers Excel (*.csv)</source>
        <translation>Excel files (*.csv)</translation>
    </message>
    <message>
        <source>Tous les fichiers (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir le fichier journal %1.</source>
        <translation>Cannot open the log file %1.</translation>
    </message>
    <message>
        <source>Erreur de connexion %1 sur %2.</source>
        <translation>Connection error %1 of %2.</translation>
    </message>
    <message>
        <source>Le groupe à coller est plus grand que la grille.</source>
        <translation>The group to paste is larger than the grid.</translation>
    </message>
    <message>
        <source>Le Presse-papiers ne contient pas d&apos;éléments de circuit.</source>
        <translation>The clipboard holds no circuit elements.</translation>
    </message>
    <message>
        <source>Le contenu du Presse-papiers est endommagé (%1).</source>
        <translation>The content of the clipboard is damaged (%1).</translation>
    </message>
    <message>
        <source>L&apos;image ferait %1 x %2 pixels ; elle ne peut dépasser %3 pixels de côté. Choisissez un zoom plus petit, ou n&apos;exportez que la partie visible.</source>
        <translation>The image would be %1 x %2 pixels; it cannot exceed %3 pixels on a side. Choose a smaller zoom, or export only the visible part.</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire l&apos;image « %1 » : %2</source>
        <translation>Cannot write the image &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>l&apos;image est vide.</source>
        <translation>the image is empty.</translation>
    </message>
    <message>
        <source>mémoire insuffisante.</source>
        <translation>out of memory.</translation>
    </message>
    <message>
        <source>bande d&apos;image invalide.</source>
        <translation>invalid image band.</translation>
    </message>
    <message>
        <source>image incomplète.</source>
        <translation>incomplete image.</translation>
    </message>
    <message>
        <source>Simulation arrêtée : le circuit a changé.</source>
        <translation>Simulation stopped: the circuit has changed.</translation>
    </message>
    <message>
        <source>Simulation en cours : les propriétés autres que les statistiques s&apos;appliqueront au prochain lancement.</source>
        <translation>Simulation running: properties other than the statistics will apply at the next start.</translation>
    </message>
    <message>
        <source>Arrêtez la simulation pour modifier le circuit.</source>
        <translation>Stop the simulation to change the circuit.</translation>
    </message>
    <message>
        <source>Avancer jusqu&apos;à</source>
        <translation>Run Until</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Temps %1 sur %2 : %3 pas par seconde</source>
        <translation>Time %1 of %2: %3 steps per second</translation>
    </message>
    <message>
        <source>Aucune commande ne refait ce calcul : %1</source>
        <translation>No command repeats this run: %1</translation>
    </message>
    <message>
        <source>Commande copiée : %1</source>
        <translation>Command copied: %1</translation>
    </message>
</context>
<context>
    <name>CGridSizeDlg</name>
    <message>
        <source>Taille de la grille</source>
        <translation>Grid size</translation>
    </message>
    <message>
        <source>&amp;Largeur :</source>
        <translation>&amp;Width:</translation>
    </message>
    <message>
        <source>&amp;Hauteur :</source>
        <translation>&amp;Height:</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CHeatmapOverlay</name>
    <message>
        <source>Occupation</source>
        <translation>Occupancy</translation>
    </message>
    <message>
        <source>Temps d&apos;arrêt</source>
        <translation>Time stopped</translation>
    </message>
    <message>
        <source>Passages par pas</source>
        <translation>Passages per step</translation>
    </message>
    <message>
        <source>depuis %1 pas</source>
        <translation>over %1 steps</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100%</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Contrôle de la simulation</source>
        <translation>Simulation control</translation>
    </message>
    <message>
        <source>Barre d&apos;outils</source>
        <translation>Toolbar</translation>
    </message>
</context>
<context>
    <name>COverviewDock</name>
    <message>
        <source>Vue d&apos;ensemble</source>
        <translation>Overview</translation>
    </message>
</context>
<context>
    <name>CPictureExport</name>
    <message>
        <source>Usage : trafilane --export-png IMAGE.png CIRCUIT.tfl [--cell-size N]</source>
        <translation>Usage: trafilane --export-png IMAGE.png CIRCUIT.tfl [--cell-size N]</translation>
    </message>
    <message>
        <source>taille de cellule invalide : « %1 » (16 à 60 par pas de 4).</source>
        <translation>invalid cell size: &quot;%1&quot; (16 to 60 in steps of 4).</translation>
    </message>
    <message>
        <source>option invalide ou incomplète : « %1 ».
%2</source>
        <translation>invalid or incomplete option: &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>un seul circuit à la fois.
%1</source>
        <translation>one circuit at a time.
%1</translation>
    </message>
    <message>
        <source>impossible de lire le circuit « %1 » : %2</source>
        <translation>cannot read the circuit &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>trafilane : %1</source>
        <translation>trafilane: %1</translation>
    </message>
</context>
<context>
    <name>CPlotsDock</name>
    <message>
        <source>Graphiques</source>
        <translation>Plots</translation>
    </message>
    <message>
        <source>Courbes</source>
        <translation>Curves</translation>
    </message>
    <message>
        <source>Diagramme fondamental</source>
        <translation>Fundamental diagram</translation>
    </message>
    <message>
        <source>Échelle &amp;auto</source>
        <translation>&amp;Auto scale</translation>
    </message>
    <message>
        <source>Exporter l&apos;&amp;image...</source>
        <translation>Export &amp;Image...</translation>
    </message>
    <message>
        <source>Exporter les &amp;données...</source>
        <translation>Export &amp;Data...</translation>
    </message>
    <message>
        <source>Temps (pas)</source>
        <translation>Time (steps)</translation>
    </message>
    <message>
        <source>Voitures, trajet (pas)</source>
        <translation>Cars, trip (steps)</translation>
    </message>
    <message>
        <source>Par pas</source>
        <translation>Per step</translation>
    </message>
    <message>
        <source>Voitures</source>
        <translation>Cars</translation>
    </message>
    <message>
        <source>Naissances par pas</source>
        <translation>Births per step</translation>
    </message>
    <message>
        <source>Arrivées par pas</source>
        <translation>Arrivals per step</translation>
    </message>
    <message>
        <source>Refus par pas</source>
        <translation>Refusals per step</translation>
    </message>
    <message>
        <source>Trajet moyen</source>
        <translation>Mean trip time</translation>
    </message>
    <message>
        <source>Densité (voitures par unité)</source>
        <translation>Density (cars per unit)</translation>
    </message>
    <message>
        <source>Débit (déplacements par unité et par pas)</source>
        <translation>Flow (moves per unit and per step)</translation>
    </message>
    <message>
        <source>Un point par top</source>
        <translation>One point per tick</translation>
    </message>
    <message>
        <source>Derniers tops</source>
        <translation>Latest ticks</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire l&apos;image « %1 » : %2</source>
        <translation>Cannot write the image &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire les données « %1 » : %2</source>
        <translation>Cannot write the data &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Exporter l&apos;image</source>
        <translation>Export Image</translation>
    </message>
    <message>
        <source>graphique.png</source>
        <translation>plot.png</translation>
    </message>
    <message>
        <source>Images PNG (*.png);;Tous les fichiers (*)</source>
        <translation>PNG images (*.png);;All files (*)</translation>
    </message>
    <message>
        <source>Exporter les données</source>
        <translation>Export Data</translation>
    </message>
    <message>
        <source>mesures.csv</source>
        <translation>measures.csv</translation>
    </message>
    <message>
        <source>Fichiers CSV (*.csv);;Tous les fichiers (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
</context>
<context>
    <name>CPropDlg</name>
    <message>
        <source>&amp;Statistiques</source>
        <translation>&amp;Statistics</translation>
    </message>
    <message>
        <source>&amp;Limite de vitesse</source>
        <translation>Speed &amp;limit</translation>
    </message>
    <message>
        <source>Proba. &amp;nouvelle voiture</source>
        <translation>Prob. &amp;new car</translation>
    </message>
    <message>
        <source>Durée feu &amp;vert</source>
        <translation>&amp;Green light time</translation>
    </message>
    <message>
        <source>Durée feu &amp;rouge</source>
        <translation>&amp;Red light time</translation>
    </message>
    <message>
        <source>&amp;Synchronisation feu</source>
        <translation>Light s&amp;ynchronisation</translation>
    </message>
    <message>
        <source> Probabilité d&apos;aller...</source>
        <translation> Probability of going...</translation>
    </message>
    <message>
        <source>&amp;Haut</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>&amp;Droite</source>
        <translation>R&amp;ight</translation>
    </message>
    <message>
        <source>&amp;Bas</source>
        <translation>&amp;Down</translation>
    </message>
    <message>
        <source>&amp;Gauche</source>
        <translation>Le&amp;ft</translation>
    </message>
    <message>
        <source>Propriétés</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>Propriétés par défaut</source>
        <translation>Default properties</translation>
    </message>
</context>
<context>
    <name>CRunUntilDlg</name>
    <message>
        <source>Avancer jusqu&apos;à</source>
        <translation>Run Until</translation>
    </message>
    <message>
        <source>Temps de simulation à atteindre (maintenant : %1 ; tics de %2 pas) :</source>
        <translation>Simulation time to reach (now: %1; ticks of %2 steps):</translation>
    </message>
    <message>
        <source>Entrez un nombre entier de pas.</source>
        <translation>Enter a whole number of steps.</translation>
    </message>
    <message>
        <source>Le temps à atteindre doit dépasser le temps actuel (%1).</source>
        <translation>The time to reach must be later than the current time (%1).</translation>
    </message>
</context>
<context>
    <name>CSeedDlg</name>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Choisir la graine</source>
        <translation>Choose the Seed</translation>
    </message>
    <message>
        <source>Une &amp;nouvelle graine à chaque lancement</source>
        <translation>A &amp;new seed at every start</translation>
    </message>
    <message>
        <source>Toujours la &amp;graine :</source>
        <translation>Always the &amp;seed:</translation>
    </message>
    <message>
        <source>0 à 4294967295</source>
        <translation>0 to 4294967295</translation>
    </message>
</context>
<context>
    <name>CSimBar</name>
    <message>
        <source>Vitesse</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Période</source>
        <translation>Period</translation>
    </message>
</context>
<context>
    <name>CSimCommands</name>
    <message>
        <source>Graine : %1</source>
        <translation>Seed: %1</translation>
    </message>
    <message>
        <source>Graine : nouvelle à chaque lancement</source>
        <translation>Seed: new at every start</translation>
    </message>
</context>
<context>
    <name>Trafilane</name>
    <message>
        <source>À propos de Trafilane</source>
        <translation>About Trafilane</translation>
    </message>
    <message>
        <source>Dessin de réseaux routiers et simulation
de la circulation sur une grille de cellules.
Morvane, tous droits réservés.</source>
        <translation>Drawing of road networks and simulation
of traffic on a grid of cells.
Morvane, all rights reserved.</translation>
    </message>
    <message>
        <source>Il reste des erreurs dans le réseau. Veuillez les corriger avant de commencer la simulation.</source>
        <translation>The network still has errors. Please correct them before starting the simulation.</translation>
    </message>
    <message>
        <source>&amp;Nouveau	Ctrl+N</source>
        <translation>&amp;New	Ctrl+N</translation>
    </message>
    <message>
        <source>Crée un nouveau document
Nouveau</source>
        <translation>Creates a new document
New</translation>
    </message>
    <message>
        <source>&amp;Ouvrir...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>Ouvre un document existant
Ouvrir</source>
        <translation>Opens an existing document
Open</translation>
    </message>
    <message>
        <source>&amp;Fermer</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Ferme le document actif
Fermer</source>
        <translation>Closes the active document
Close</translation>
    </message>
    <message>
        <source>&amp;Enregistrer	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>Enregistre le document actif
Enregistrer</source>
        <translation>Saves the active document
Save</translation>
    </message>
    <message>
        <source>Enregistrer &amp;sous...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>Enregistre le document actif sous un nouveau nom
Enregistre sous</source>
        <translation>Saves the active document under a new name
Save As</translation>
    </message>
    <message>
        <source>&amp;Quitter</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Quitte l&apos;application et invite à enregistrer les documents
Quitter</source>
        <translation>Quits the application and offers to save the documents
Exit</translation>
    </message>
    <message>
        <source>&amp;Effacer	Suppr</source>
        <translation>&amp;Delete	Del</translation>
    </message>
    <message>
        <source>Efface la sélection
Effacer</source>
        <translation>Deletes the selection
Delete</translation>
    </message>
    <message>
        <source>&amp;Sélectionner tout	Ctrl+A</source>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message>
        <source>Sélectionne tous les éléments
Sélectionner tout</source>
        <translation>Selects every element
Select All</translation>
    </message>
    <message>
        <source>&amp;Désélectionner	Ctrl+D</source>
        <translation>D&amp;eselect	Ctrl+D</translation>
    </message>
    <message>
        <source>Annule la sélection
Désélectionner</source>
        <translation>Clears the selection
Deselect</translation>
    </message>
    <message>
        <source>Outil &amp;main	M</source>
        <translation>&amp;Hand tool	M</translation>
    </message>
    <message>
        <source>Active l&apos;outil main
Outil main</source>
        <translation>Activates the hand tool
Hand tool</translation>
    </message>
    <message>
        <source>Outil &amp;sélection	S</source>
        <translation>&amp;Selection tool	S</translation>
    </message>
    <message>
        <source>Active l&apos;outil sélection
Sélection</source>
        <translation>Activates the selection tool
Selection</translation>
    </message>
    <message>
        <source>Outil &amp;fin de route	F</source>
        <translation>Road &amp;end tool	F</translation>
    </message>
    <message>
        <source>Active l&apos;outil de création de fins de routes
Outil fin de route</source>
        <translation>Activates the tool that creates road ends
Road end tool</translation>
    </message>
    <message>
        <source>Outil &amp;tournant	C</source>
        <translation>&amp;Turn tool	C</translation>
    </message>
    <message>
        <source>Active l&apos;outil de création de tournants
Outil tournants</source>
        <translation>Activates the tool that creates turns
Turn tool</translation>
    </message>
    <message>
        <source>Outil &amp;croisement en T	T</source>
        <translation>T &amp;junction tool	T</translation>
    </message>
    <message>
        <source>Active l&apos;outil de création de croisements en T
Outil croisement en T</source>
        <translation>Activates the tool that creates T junctions
T junction tool</translation>
    </message>
    <message>
        <source>Outil &amp;carrefour	X</source>
        <translation>&amp;Crossroad tool	X</translation>
    </message>
    <message>
        <source>Active l&apos;outil de création de carrefours
Outil carrefours</source>
        <translation>Activates the tool that creates crossroads
Crossroad tool</translation>
    </message>
    <message>
        <source>Outil &amp;route droite	D</source>
        <translation>Stra&amp;ight road tool	D</translation>
    </message>
    <message>
        <source>Active l&apos;outil de création de route droite
Outil route droite</source>
        <translation>Activates the tool that creates straight roads
Straight road tool</translation>
    </message>
    <message>
        <source>Rotation &amp;gauche	</source>
        <translation>Rotate &amp;left	</translation>
    </message>
    <message>
        <source>Tourne les nœuds sélectionnés vers la gauche
Rotation gauche</source>
        <translation>Turns the selected nodes to the left
Rotate left</translation>
    </message>
    <message>
        <source>Rotation &amp;droite	R</source>
        <translation>Rotate &amp;right	R</translation>
    </message>
    <message>
        <source>Tourne les nœuds sélectionnés vers la droite
Rotation droite</source>
        <translation>Turns the selected nodes to the right
Rotate right</translation>
    </message>
    <message>
        <source>Taille de la &amp;grille...</source>
        <translation>&amp;Grid size...</translation>
    </message>
    <message>
        <source>Modifie la taille de la grille
Taille</source>
        <translation>Changes the size of the grid
Size</translation>
    </message>
    <message>
        <source>&amp;Lancer	Ctrl+L</source>
        <translation>&amp;Run	Ctrl+L</translation>
    </message>
    <message>
        <source>Lance la simulation
Lancer simulation</source>
        <translation>Starts the simulation
Run simulation</translation>
    </message>
    <message>
        <source>&amp;Pause	Ctrl+P</source>
        <translation>&amp;Pause	Ctrl+P</translation>
    </message>
    <message>
        <source>Arrête la simulation en pause
Pause</source>
        <translation>Pauses the simulation
Pause</translation>
    </message>
    <message>
        <source>Ajouter un &amp;gêneur	G</source>
        <translation>Add an &amp;obstacle car	G</translation>
    </message>
    <message>
        <source>Ajoute un gêneur dans la simulation
Ajouter un gêneur</source>
        <translation>Adds an obstacle car to the simulation
Add an obstacle car</translation>
    </message>
    <message>
        <source>Activer le &amp;journal</source>
        <translation>Activity &amp;log on</translation>
    </message>
    <message>
        <source>Journal
Active l&apos;enregistrement du journal d&apos;activité</source>
        <translation>Log
Switches the recording of the activity log on</translation>
    </message>
    <message>
        <source>Fichier j&amp;ournal...</source>
        <translation>Log &amp;file...</translation>
    </message>
    <message>
        <source>Fichier journal
Choisit le nom du fichier journal</source>
        <translation>Log file
Chooses the name of the log file</translation>
    </message>
    <message>
        <source>&amp;Barre d&apos;outils</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>Affiche ou masque la barre d&apos;outils
Activer/Désactiver Barre d&apos;outils</source>
        <translation>Shows or hides the toolbar
Toggle Toolbar</translation>
    </message>
    <message>
        <source>B&amp;arre d&apos;état</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>Affiche ou masque la barre d&apos;état
Activer/Désactiver Barre d&apos;état</source>
        <translation>Shows or hides the status bar
Toggle Status Bar</translation>
    </message>
    <message>
        <source>&amp;Propriétés</source>
        <translation>&amp;Properties</translation>
    </message>
    <message>
        <source>Affiche ou masque la fenêtre des propriétés
Propriétés</source>
        <translation>Shows or hides the properties window
Properties</translation>
    </message>
    <message>
        <source>&amp;Grille	Ctrl+G</source>
        <translation>&amp;Grid	Ctrl+G</translation>
    </message>
    <message>
        <source>Affiche ou masque la grille
Grille</source>
        <translation>Shows or hides the grid
Grid</translation>
    </message>
    <message>
        <source>Afficher les &amp;erreurs	Ctrl+E</source>
        <translation>Show &amp;errors	Ctrl+E</translation>
    </message>
    <message>
        <source>Affiche ou masque les erreurs
Afficher les erreurs</source>
        <translation>Shows or hides the errors
Show errors</translation>
    </message>
    <message>
        <source>&amp;Zoomer	Num. +</source>
        <translation>Zoom &amp;in	Num +</translation>
    </message>
    <message>
        <source>Augmente le facteur de zoom
Zoomer</source>
        <translation>Increases the zoom factor
Zoom in</translation>
    </message>
    <message>
        <source>&amp;Dézoomer	Num. -</source>
        <translation>Zoom &amp;out	Num -</translation>
    </message>
    <message>
        <source>Diminue le facteur de zoom	Dézoomer</source>
        <translation>Decreases the zoom factor	Zoom out</translation>
    </message>
    <message>
        <source>&amp;Nouvelle fenêtre</source>
        <translation>&amp;New Window</translation>
    </message>
    <message>
        <source>Ouvre une autre fenêtre pour le document actif
Nouvelle fenêtre</source>
        <translation>Opens another window for the active document
New Window</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>Réorganise les fenêtres de façon à ce qu&apos;elles se superposent
Cascade</source>
        <translation>Arranges the windows so that they overlap
Cascade</translation>
    </message>
    <message>
        <source>&amp;Mosaïque</source>
        <translation>&amp;Tile</translation>
    </message>
    <message>
        <source>Réorganise les fenêtres en mosaïque de sorte qu&apos;elles ne se superposent pas
Mosaïque</source>
        <translation>Arranges the windows as tiles that do not overlap
Tile</translation>
    </message>
    <message>
        <source>&amp;Réorganiser les icônes</source>
        <translation>&amp;Arrange Icons</translation>
    </message>
    <message>
        <source>Réorganise les icônes en bas de la fenêtre
Réorganiser les icônes</source>
        <translation>Arranges the icons at the bottom of the window
Arrange Icons</translation>
    </message>
    <message>
        <source>&amp;À propos de Trafilane...</source>
        <translation>&amp;About Trafilane...</translation>
    </message>
    <message>
        <source>Affiche des informations sur Trafilane
À propos de Trafilane</source>
        <translation>Shows information about Trafilane
About Trafilane</translation>
    </message>
    <message>
        <source>Bascule vers le volet de fenêtre suivant
Volet suivant</source>
        <translation>Switches to the next window pane
Next Pane</translation>
    </message>
    <message>
        <source>Bascule vers le volet de fenêtre précédent
Volet précédent</source>
        <translation>Switches to the previous window pane
Previous Pane</translation>
    </message>
    <message>
        <source>&amp;Fichier</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Affichage</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Barre d&apos;état</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>Ai&amp;de</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Edition</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Graphe</source>
        <translation>&amp;Graph</translation>
    </message>
    <message>
        <source>&amp;Simulation</source>
        <translation>&amp;Simulation</translation>
    </message>
    <message>
        <source>F&amp;enêtre</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>
Trafilane
Trafilane
Circuits Trafilane (*.tfl)
.tfl
Trafilane.Document
Circuit Trafilane</source>
        <translation>
Trafilane
Trafilane
Trafilane circuits (*.tfl)
.tfl
Trafilane.Document
Trafilane circuit</translation>
    </message>
    <message>
        <source>Prêt</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Fichier récent</source>
        <translation>Recent file</translation>
    </message>
    <message>
        <source>Ouvrir ce document</source>
        <translation>Opens this document</translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir le fichier « %1 ».
%2</source>
        <translation>Cannot open the file &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le fichier « %1 ».
%2</source>
        <translation>Cannot save the file &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>Veuillez entrer un nombre entier.</source>
        <translation>Please enter a whole number.</translation>
    </message>
    <message>
        <source>Veuillez entrer un nombre entier compris entre %1 et %2.</source>
        <translation>Please enter a whole number between %1 and %2.</translation>
    </message>
    <message>
        <source>La langue choisie sera celle de Trafilane au prochain démarrage.</source>
        <translation>Trafilane will use the chosen language from its next start.</translation>
    </message>
    <message>
        <source>&amp;Langue</source>
        <translation>L&amp;anguage</translation>
    </message>
    <message>
        <source>Choisit la langue de l&apos;interface, appliquée au prochain démarrage</source>
        <translation>Chooses the language of the interface, applied at the next start</translation>
    </message>
    <message>
        <source>;;Tous les fichiers (*)</source>
        <translation>;;All files (*)</translation>
    </message>
    <message>
        <source>Enregistrer les modifications apportées à %1 ?</source>
        <translation>Save the changes to %1?</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Enregistrer sous</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Temps %d   Voitures %d   Débit %1.2f, %1.2f   Refusé %1.2f, %1.2f   Trajet %1.1f, %1.1f</source>
        <translation>Time %d   Cars %d   Rate %1.2f, %1.2f   Refused %1.2f, %1.2f   Trip %1.1f, %1.1f</translation>
    </message>
    <message>
        <source>Cellule (%d,%d)    </source>
        <translation>Cell (%d,%d)    </translation>
    </message>
    <message>
        <source>Unité (%d,%d)   </source>
        <translation>Unit (%d,%d)   </translation>
    </message>
    <message>
        <source>MAJ</source>
        <translation>CAPS</translation>
    </message>
    <message>
        <source>Exporter l&apos;&amp;image...</source>
        <translation>Export &amp;Image...</translation>
    </message>
    <message>
        <source>Enregistre l&apos;image du circuit au format PNG
Exporter l&apos;image</source>
        <translation>Saves the picture of the circuit as PNG
Export Image</translation>
    </message>
    <message>
        <source>&amp;Annuler	Ctrl+Z</source>
        <translation>&amp;Undo	Ctrl+Z</translation>
    </message>
    <message>
        <source>Annule la dernière action
Annuler</source>
        <translation>Undoes the last action
Undo</translation>
    </message>
    <message>
        <source>&amp;Rétablir	Ctrl+Y</source>
        <translation>&amp;Redo	Ctrl+Y</translation>
    </message>
    <message>
        <source>Rétablit la dernière action annulée
Rétablir</source>
        <translation>Redoes the last undone action
Redo</translation>
    </message>
    <message>
        <source>Co&amp;uper	Ctrl+X</source>
        <translation>Cu&amp;t	Ctrl+X</translation>
    </message>
    <message>
        <source>Coupe la sélection et la place dans le Presse-papiers
Couper</source>
        <translation>Cuts the selection and puts it on the Clipboard
Cut</translation>
    </message>
    <message>
        <source>&amp;Copier	Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>Copie la sélection dans le Presse-papiers
Copier</source>
        <translation>Copies the selection to the Clipboard
Copy</translation>
    </message>
    <message>
        <source>C&amp;oller	Ctrl+V</source>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message>
        <source>Insère le contenu du Presse-papiers
Coller</source>
        <translation>Inserts the Clipboard contents
Paste</translation>
    </message>
    <message>
        <source>Dupli&amp;quer	Ctrl+U</source>
        <translation>Dup&amp;licate	Ctrl+U</translation>
    </message>
    <message>
        <source>Duplique la sélection
Dupliquer</source>
        <translation>Duplicates the selection
Duplicate</translation>
    </message>
    <message>
        <source>&amp;Vue d&apos;ensemble</source>
        <translation>O&amp;verview</translation>
    </message>
    <message>
        <source>Affiche ou masque la vue d&apos;ensemble du circuit
Vue d&apos;ensemble</source>
        <translation>Shows or hides the overview of the circuit
Overview</translation>
    </message>
    <message>
        <source>Erreur &amp;suivante	F8</source>
        <translation>&amp;Next error	F8</translation>
    </message>
    <message>
        <source>Montre l&apos;erreur de connexion suivante au milieu de la fenêtre
Erreur suivante</source>
        <translation>Shows the next connection error in the middle of the window
Next error</translation>
    </message>
    <message>
        <source>Erreur p&amp;récédente	Shift+F8</source>
        <translation>P&amp;revious error	Shift+F8</translation>
    </message>
    <message>
        <source>Montre l&apos;erreur de connexion précédente au milieu de la fenêtre
Erreur précédente</source>
        <translation>Shows the previous connection error in the middle of the window
Previous error</translation>
    </message>
    <message>
        <source>Active cette fenêtre</source>
        <translation>Activates this window</translation>
    </message>
    <message>
        <source>Ajout</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Collage</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Déplacement</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Propriétés</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>Taille de la grille</source>
        <translation>Grid size</translation>
    </message>
    <message>
        <source>Impossible de créer une grille de cette taille.</source>
        <translation>Cannot create a grid of this size.</translation>
    </message>
    <message>
        <source>&amp;Annuler %1	Ctrl+Z</source>
        <translation>&amp;Undo %1	Ctrl+Z</translation>
    </message>
    <message>
        <source>&amp;Rétablir %1	Ctrl+Y</source>
        <translation>&amp;Redo %1	Ctrl+Y</translation>
    </message>
    <message>
        <source>Restaure la fenêtre à sa taille normale</source>
        <translation>Restores the window to its normal size</translation>
    </message>
    <message>
        <source>Modifie la position de la fenêtre</source>
        <translation>Changes the position of the window</translation>
    </message>
    <message>
        <source>Modifie la taille de la fenêtre</source>
        <translation>Changes the size of the window</translation>
    </message>
    <message>
        <source>Affiche la fenêtre sous forme d&apos;icône</source>
        <translation>Shows the window as an icon</translation>
    </message>
    <message>
        <source>Affiche la fenêtre en plein écran</source>
        <translation>Shows the window full screen</translation>
    </message>
    <message>
        <source>Ferme la fenêtre active et propose l&apos;enregistrement des documents</source>
        <translation>Closes the active window and offers to save the documents</translation>
    </message>
    <message>
        <source>Fenêtre sui&amp;vante</source>
        <translation>Next &amp;window</translation>
    </message>
    <message>
        <source>Bascule vers la fenêtre de document suivante</source>
        <translation>Switches to the next document window</translation>
    </message>
    <message>
        <source>Fenêtre &amp;précédente</source>
        <translation>Pre&amp;vious window</translation>
    </message>
    <message>
        <source>Bascule vers la fenêtre de document précédente</source>
        <translation>Switches to the previous document window</translation>
    </message>
    <message>
        <source>Impossible de récupérer %1.
%2</source>
        <translation>Cannot recover %1.
%2</translation>
    </message>
    <message>
        <source>%1 (récupéré)</source>
        <translation>%1 (recovered)</translation>
    </message>
    <message>
        <source>Trafilane s&apos;est arrêté sans enregistrer les modifications de %1.
Une copie du %2 a été conservée. Voulez-vous la récupérer ?
Si vous répondez non, la copie sera supprimée.</source>
        <translation>Trafilane stopped without saving the changes to %1.
A copy from %2 has been kept. Do you want to recover it?
If you answer no, the copy will be deleted.</translation>
    </message>
    <message>
        <source> (graine %1)</source>
        <translation> (seed %1)</translation>
    </message>
    <message>
        <source>Pa&amp;s à pas	F7</source>
        <translation>&amp;Step	F7</translation>
    </message>
    <message>
        <source>Avance la simulation d&apos;un tic puis la met en pause
Pas à pas</source>
        <translation>Advances the simulation by one tick, then pauses it
Step</translation>
    </message>
    <message>
        <source>&amp;Reculer d&apos;un pas	Shift+F7</source>
        <translation>Step &amp;back	Shift+F7</translation>
    </message>
    <message>
        <source>Ramène la simulation au début de son dernier tic
Reculer d&apos;un pas</source>
        <translation>Takes the simulation back to the start of its last tick
Step back</translation>
    </message>
    <message>
        <source>&amp;Avancer jusqu&apos;à...	Ctrl+F7</source>
        <translation>Run &amp;until...	Ctrl+F7</translation>
    </message>
    <message>
        <source>Avance la simulation sans la dessiner jusqu&apos;au temps choisi
Avancer jusqu&apos;à</source>
        <translation>Advances the simulation without drawing it up to the chosen time
Run until</translation>
    </message>
    <message>
        <source>Ré&amp;initialiser</source>
        <translation>R&amp;eset</translation>
    </message>
    <message>
        <source>Ramène la simulation au temps 0 avec la même graine
Réinitialiser</source>
        <translation>Takes the simulation back to time 0 with the same seed
Reset</translation>
    </message>
    <message>
        <source>Graine :</source>
        <translation>Seed:</translation>
    </message>
    <message>
        <source>Graine du calcul de cette fenêtre
Graine</source>
        <translation>The seed of this window&apos;s run
Seed</translation>
    </message>
    <message>
        <source>Choisir la grai&amp;ne...</source>
        <translation>Choose the see&amp;d...</translation>
    </message>
    <message>
        <source>Fixe la graine des prochains calculs de cette fenêtre, ou en tire une à chaque lancement
Choisir la graine</source>
        <translation>Sets the seed of this window&apos;s next runs, or draws one at every start
Choose the seed</translation>
    </message>
    <message>
        <source>Copier la co&amp;mmande</source>
        <translation>Copy the co&amp;mmand</translation>
    </message>
    <message>
        <source>Copie la commande trafilane-sim qui refait ce calcul dans le Presse-papiers
Copier la commande</source>
        <translation>Copies the trafilane-sim command that repeats this run to the Clipboard
Copy the command</translation>
    </message>
    <message>
        <source>Grap&amp;hiques</source>
        <translation>P&amp;lots</translation>
    </message>
    <message>
        <source>Affiche ou masque les graphiques de la simulation de la fenêtre active
Graphiques</source>
        <translation>Shows or hides the plots of the active window&apos;s simulation
Plots</translation>
    </message>
    <message>
        <source>&amp;Aucune</source>
        <translation>&amp;None</translation>
    </message>
    <message>
        <source>Ne teinte pas les routes
Sans carte de chaleur</source>
        <translation>Leaves the roads untinted
No heat map</translation>
    </message>
    <message>
        <source>&amp;Occupation</source>
        <translation>&amp;Occupancy</translation>
    </message>
    <message>
        <source>Teinte chaque unité de route selon la part des pas où une voiture s&apos;y trouvait
Occupation</source>
        <translation>Tints each road unit by the share of steps in which a car stood on it
Occupancy</translation>
    </message>
    <message>
        <source>&amp;Temps d&apos;arrêt</source>
        <translation>&amp;Time stopped</translation>
    </message>
    <message>
        <source>Teinte chaque unité de route selon la part des pas où une voiture y restait arrêtée
Temps d&apos;arrêt</source>
        <translation>Tints each road unit by the share of steps in which a car stayed stopped on it
Time stopped</translation>
    </message>
    <message>
        <source>&amp;Passages</source>
        <translation>&amp;Passages</translation>
    </message>
    <message>
        <source>Teinte chaque unité de route selon le nombre de voitures qui l&apos;ont quittée par pas
Passages</source>
        <translation>Tints each road unit by the number of cars that left it per step
Passages</translation>
    </message>
    <message>
        <source>Carte de &amp;chaleur</source>
        <translation>&amp;Heat map</translation>
    </message>
</context>
</TS>
