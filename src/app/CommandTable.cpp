/*
 * Holds the program's static command and layout tables and the small lookups over them. One table
 * gives each command id its menu text, status prompt, shortcut and icon name. The toolbar list and
 * the two menu layouts refer to commands by id, so texts and keys are kept in one place. The texts
 * stay untranslated in the tables, marked with QT_TRANSLATE_NOOP in one context. TrText translates
 * them when they are looked up, and the prompt helpers then split a translated prompt at its first
 * newline. Every table is a namespace-scope array with static storage, so the spans and pointers
 * handed out stay valid for the whole run.
 */
#include "app/CommandTable.h"

#include "view/CommandIds.h"

#include <QStringList>
#include <array>

namespace {

// A default-constructed combination with no key and no modifier. It fills the key column of rows
// that have no shortcut, such as close or save as.
constexpr QKeyCombination NoKey{};
// Ctrl(Qt::Key_N) equals Qt::CTRL | Qt::Key_N, the key of the new-file row, and it matches the
// Ctrl+N hint written after the tab in that row's menu text.
constexpr QKeyCombination Ctrl(Qt::Key key) { return Qt::CTRL | key; }
// Adds the keypad modifier, so zoom in and zoom out are bound to the numeric keypad's plus and
// minus, as the Num. hint in their menu texts says.
constexpr QKeyCombination Keypad(Qt::Key key) { return Qt::KeypadModifier | key; }

// Menu texts are those of the circuit menu; the key hint after the tab is text only, the key
// itself is the `key` column.
const auto g_commands = std::to_array<CommandInfo>({
    {ID_FILE_NEW, QT_TRANSLATE_NOOP("Trafilane", "&Nouveau\tCtrl+N"),
     QT_TRANSLATE_NOOP("Trafilane", "Crée un nouveau document\nNouveau"), Ctrl(Qt::Key_N),
     "file-new"},
    {ID_FILE_OPEN, QT_TRANSLATE_NOOP("Trafilane", "&Ouvrir...\tCtrl+O"),
     QT_TRANSLATE_NOOP("Trafilane", "Ouvre un document existant\nOuvrir"), Ctrl(Qt::Key_O),
     "file-open"},
    {ID_FILE_CLOSE, QT_TRANSLATE_NOOP("Trafilane", "&Fermer"),
     QT_TRANSLATE_NOOP("Trafilane", "Ferme le document actif\nFermer"), NoKey, nullptr},
    {ID_FILE_SAVE, QT_TRANSLATE_NOOP("Trafilane", "&Enregistrer\tCtrl+S"),
     QT_TRANSLATE_NOOP("Trafilane", "Enregistre le document actif\nEnregistrer"), Ctrl(Qt::Key_S),
     "file-save"},
    {ID_FILE_SAVE_AS, QT_TRANSLATE_NOOP("Trafilane", "Enregistrer &sous..."),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Enregistre le document actif sous un nouveau nom\nEnregistre sous"),
     NoKey, nullptr},
    {ID_FILE_EXPORT_IMAGE, QT_TRANSLATE_NOOP("Trafilane", "Exporter l'&image..."),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Enregistre l'image du circuit au format PNG\nExporter l'image"),
     NoKey, nullptr},
    {ID_APP_EXIT, QT_TRANSLATE_NOOP("Trafilane", "&Quitter"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Quitte l'application et invite à enregistrer les documents\nQuitter"),
     NoKey, "app-exit"},
    {ID_EDIT_UNDO, QT_TRANSLATE_NOOP("Trafilane", "&Annuler\tCtrl+Z"),
     QT_TRANSLATE_NOOP("Trafilane", "Annule la dernière action\nAnnuler"), Ctrl(Qt::Key_Z),
     "edit-undo"},
    {ID_EDIT_REDO, QT_TRANSLATE_NOOP("Trafilane", "&Rétablir\tCtrl+Y"),
     QT_TRANSLATE_NOOP("Trafilane", "Rétablit la dernière action annulée\nRétablir"),
     Ctrl(Qt::Key_Y), "edit-redo", Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    {ID_EDIT_CUT, QT_TRANSLATE_NOOP("Trafilane", "Co&uper\tCtrl+X"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Coupe la sélection et la place dans le Presse-papiers\nCouper"),
     Ctrl(Qt::Key_X), "edit-cut"},
    {ID_EDIT_COPY, QT_TRANSLATE_NOOP("Trafilane", "&Copier\tCtrl+C"),
     QT_TRANSLATE_NOOP("Trafilane", "Copie la sélection dans le Presse-papiers\nCopier"),
     Ctrl(Qt::Key_C), "edit-copy"},
    {ID_EDIT_PASTE, QT_TRANSLATE_NOOP("Trafilane", "C&oller\tCtrl+V"),
     QT_TRANSLATE_NOOP("Trafilane", "Insère le contenu du Presse-papiers\nColler"), Ctrl(Qt::Key_V),
     "edit-paste"},
    {ID_EDIT_DUPLICATE, QT_TRANSLATE_NOOP("Trafilane", "Dupli&quer\tCtrl+U"),
     QT_TRANSLATE_NOOP("Trafilane", "Duplique la sélection\nDupliquer"), Ctrl(Qt::Key_U), nullptr},
    {ID_EDIT_CLEAR, QT_TRANSLATE_NOOP("Trafilane", "&Effacer\tSuppr"),
     QT_TRANSLATE_NOOP("Trafilane", "Efface la sélection\nEffacer"), Qt::Key_Delete, "edit-clear"},
    {ID_EDIT_SELECT_ALL, QT_TRANSLATE_NOOP("Trafilane", "&Sélectionner tout\tCtrl+A"),
     QT_TRANSLATE_NOOP("Trafilane", "Sélectionne tous les éléments\nSélectionner tout"),
     Ctrl(Qt::Key_A), nullptr},
    {ID_EDIT_DESELECT, QT_TRANSLATE_NOOP("Trafilane", "&Désélectionner\tCtrl+D"),
     QT_TRANSLATE_NOOP("Trafilane", "Annule la sélection\nDésélectionner"), Ctrl(Qt::Key_D),
     nullptr},
    {ID_TOOL_HAND, QT_TRANSLATE_NOOP("Trafilane", "Outil &main\tM"),
     QT_TRANSLATE_NOOP("Trafilane", "Active l'outil main\nOutil main"), Qt::Key_M, "tool-hand"},
    {ID_TOOL_SELECT, QT_TRANSLATE_NOOP("Trafilane", "Outil &sélection\tS"),
     QT_TRANSLATE_NOOP("Trafilane", "Active l'outil sélection\nSélection"), Qt::Key_S,
     "tool-select"},
    {ID_TOOL_ROADEND, QT_TRANSLATE_NOOP("Trafilane", "Outil &fin de route\tF"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Active l'outil de création de fins de routes\nOutil fin de route"),
     Qt::Key_F, "tool-roadend"},
    {ID_TOOL_TURN, QT_TRANSLATE_NOOP("Trafilane", "Outil &tournant\tC"),
     QT_TRANSLATE_NOOP("Trafilane", "Active l'outil de création de tournants\nOutil tournants"),
     Qt::Key_C, "tool-turn"},
    {ID_TOOL_TJUNCTION, QT_TRANSLATE_NOOP("Trafilane", "Outil &croisement en T\tT"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Active l'outil de création de croisements en T\nOutil croisement en T"),
     Qt::Key_T, "tool-tjunction"},
    {ID_TOOL_CROSSROAD, QT_TRANSLATE_NOOP("Trafilane", "Outil &carrefour\tX"),
     QT_TRANSLATE_NOOP("Trafilane", "Active l'outil de création de carrefours\nOutil carrefours"),
     Qt::Key_X, "tool-crossroad"},
    {ID_TOOL_STRAIGHT, QT_TRANSLATE_NOOP("Trafilane", "Outil &route droite\tD"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Active l'outil de création de route droite\nOutil route droite"),
     Qt::Key_D, "tool-straight"},
    {ID_ROTATE_LEFT, QT_TRANSLATE_NOOP("Trafilane", "Rotation &gauche\t"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Tourne les nœuds sélectionnés vers la gauche\nRotation gauche"),
     NoKey, "rotate-left"},
    {ID_ROTATE_RIGHT, QT_TRANSLATE_NOOP("Trafilane", "Rotation &droite\tR"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Tourne les nœuds sélectionnés vers la droite\nRotation droite"),
     Qt::Key_R, "rotate-right"},
    {ID_GRID_SIZE, QT_TRANSLATE_NOOP("Trafilane", "Taille de la &grille..."),
     QT_TRANSLATE_NOOP("Trafilane", "Modifie la taille de la grille\nTaille"), NoKey, nullptr},
    {ID_SIM_RUN, QT_TRANSLATE_NOOP("Trafilane", "&Lancer\tCtrl+L"),
     QT_TRANSLATE_NOOP("Trafilane", "Lance la simulation\nLancer simulation"), Ctrl(Qt::Key_L),
     "sim-run"},
    {ID_SIM_PAUSE, QT_TRANSLATE_NOOP("Trafilane", "&Pause\tCtrl+P"),
     QT_TRANSLATE_NOOP("Trafilane", "Arrête la simulation en pause\nPause"), Ctrl(Qt::Key_P),
     "sim-pause"},
    {ID_SIM_STEP, QT_TRANSLATE_NOOP("Trafilane", "Pa&s à pas\tF7"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Avance la simulation d'un tic puis la met en pause\nPas à pas"),
     Qt::Key_F7, "sim-step"},
    {ID_SIM_STEP_BACK, QT_TRANSLATE_NOOP("Trafilane", "&Reculer d'un pas\tShift+F7"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Ramène la simulation au début de son dernier tic\nReculer d'un pas"),
     Qt::SHIFT | Qt::Key_F7, "sim-step-back"},
    {ID_SIM_RUN_UNTIL, QT_TRANSLATE_NOOP("Trafilane", "&Avancer jusqu'à...\tCtrl+F7"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Avance la simulation sans la dessiner jusqu'au temps choisi\nAvancer jusqu'à"),
     Ctrl(Qt::Key_F7), "sim-run-until"},
    {ID_SIM_RESET, QT_TRANSLATE_NOOP("Trafilane", "Ré&initialiser"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Ramène la simulation au temps 0 avec la même graine\nRéinitialiser"),
     NoKey, "sim-reset"},
    {ID_SIM_ADD_OBSTACLE, QT_TRANSLATE_NOOP("Trafilane", "Ajouter un &gêneur\tG"),
     QT_TRANSLATE_NOOP("Trafilane", "Ajoute un gêneur dans la simulation\nAjouter un gêneur"),
     Qt::Key_G, "sim-obstacle"},
    {ID_LOG_ENABLE, QT_TRANSLATE_NOOP("Trafilane", "Activer le &journal"),
     QT_TRANSLATE_NOOP("Trafilane", "Journal\nActive l'enregistrement du journal d'activité"),
     NoKey, "log-enable"},
    {ID_LOG_FILE, QT_TRANSLATE_NOOP("Trafilane", "Fichier j&ournal..."),
     QT_TRANSLATE_NOOP("Trafilane", "Fichier journal\nChoisit le nom du fichier journal"), NoKey,
     "log-file"},
    {ID_SIM_SEED_INFO, QT_TRANSLATE_NOOP("Trafilane", "Graine :"),
     QT_TRANSLATE_NOOP("Trafilane", "Graine du calcul de cette fenêtre\nGraine"), NoKey, nullptr},
    {ID_SIM_CHOOSE_SEED, QT_TRANSLATE_NOOP("Trafilane", "Choisir la grai&ne..."),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Fixe la graine des prochains calculs de cette fenêtre, ou en tire une à chaque "
         "lancement\nChoisir la graine"),
     NoKey, nullptr},
    {ID_SIM_COPY_COMMAND, QT_TRANSLATE_NOOP("Trafilane", "Copier la co&mmande"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Copie la commande trafilane-sim qui refait ce calcul dans le Presse-papiers\nCopier la "
         "commande"),
     NoKey, nullptr},
    {ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("Trafilane", "&Barre d'outils"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Affiche ou masque la barre d'outils\nActiver/Désactiver Barre d'outils"),
     NoKey, nullptr},
    {ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("Trafilane", "B&arre d'état"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Affiche ou masque la barre d'état\nActiver/Désactiver Barre d'état"),
     NoKey, nullptr},
    {ID_VIEW_PROPERTIES, QT_TRANSLATE_NOOP("Trafilane", "&Propriétés"),
     QT_TRANSLATE_NOOP("Trafilane", "Affiche ou masque la fenêtre des propriétés\nPropriétés"),
     NoKey, "view-properties"},
    {ID_VIEW_OVERVIEW, QT_TRANSLATE_NOOP("Trafilane", "&Vue d'ensemble"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Affiche ou masque la vue d'ensemble du circuit\nVue d'ensemble"),
     NoKey, nullptr},
    {ID_VIEW_PLOTS, QT_TRANSLATE_NOOP("Trafilane", "Grap&hiques"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Affiche ou masque les graphiques de la simulation de la fenêtre active\nGraphiques"),
     NoKey, nullptr},
    {ID_VIEW_HEATMAP_NONE, QT_TRANSLATE_NOOP("Trafilane", "&Aucune"),
     QT_TRANSLATE_NOOP("Trafilane", "Ne teinte pas les routes\nSans carte de chaleur"), NoKey,
     nullptr},
    {ID_VIEW_HEATMAP_OCCUPANCY, QT_TRANSLATE_NOOP("Trafilane", "&Occupation"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Teinte chaque unité de route selon la part des pas où une voiture s'y "
                       "trouvait\nOccupation"),
     NoKey, nullptr},
    {ID_VIEW_HEATMAP_STOPPED, QT_TRANSLATE_NOOP("Trafilane", "&Temps d'arrêt"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Teinte chaque unité de route selon la part des pas où une voiture y "
                       "restait arrêtée\nTemps d'arrêt"),
     NoKey, nullptr},
    {ID_VIEW_HEATMAP_PASSAGES, QT_TRANSLATE_NOOP("Trafilane", "&Passages"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Teinte chaque unité de route selon le nombre de voitures qui l'ont "
                       "quittée par pas\nPassages"),
     NoKey, nullptr},
    {ID_VIEW_GRID, QT_TRANSLATE_NOOP("Trafilane", "&Grille\tCtrl+G"),
     QT_TRANSLATE_NOOP("Trafilane", "Affiche ou masque la grille\nGrille"), Ctrl(Qt::Key_G),
     "view-grid"},
    {ID_VIEW_ERRORS, QT_TRANSLATE_NOOP("Trafilane", "Afficher les &erreurs\tCtrl+E"),
     QT_TRANSLATE_NOOP("Trafilane", "Affiche ou masque les erreurs\nAfficher les erreurs"),
     Ctrl(Qt::Key_E), "view-errors"},
    {ID_VIEW_NEXT_ERROR, QT_TRANSLATE_NOOP("Trafilane", "Erreur &suivante\tF8"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Montre l'erreur de connexion suivante au milieu de la fenêtre\nErreur suivante"),
     Qt::Key_F8, nullptr},
    {ID_VIEW_PREV_ERROR, QT_TRANSLATE_NOOP("Trafilane", "Erreur p&récédente\tShift+F8"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Montre l'erreur de connexion précédente au milieu de la fenêtre\nErreur précédente"),
     Qt::SHIFT | Qt::Key_F8, nullptr},
    {ID_VIEW_ZOOMIN, QT_TRANSLATE_NOOP("Trafilane", "&Zoomer\tNum. +"),
     QT_TRANSLATE_NOOP("Trafilane", "Augmente le facteur de zoom\nZoomer"), Keypad(Qt::Key_Plus),
     "zoom-in"},
    {ID_VIEW_ZOOMOUT, QT_TRANSLATE_NOOP("Trafilane", "&Dézoomer\tNum. -"),
     QT_TRANSLATE_NOOP("Trafilane", "Diminue le facteur de zoom\tDézoomer"), Keypad(Qt::Key_Minus),
     "zoom-out"},
    {ID_WINDOW_NEW, QT_TRANSLATE_NOOP("Trafilane", "&Nouvelle fenêtre"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Ouvre une autre fenêtre pour le document actif\nNouvelle fenêtre"),
     NoKey, nullptr},
    {ID_WINDOW_CASCADE, QT_TRANSLATE_NOOP("Trafilane", "&Cascade"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Réorganise les fenêtres de façon à ce qu'elles se superposent\nCascade"),
     NoKey, nullptr},
    {ID_WINDOW_TILE_HORZ, QT_TRANSLATE_NOOP("Trafilane", "&Mosaïque"),
     QT_TRANSLATE_NOOP(
         "Trafilane",
         "Réorganise les fenêtres en mosaïque de sorte qu'elles ne se superposent pas\nMosaïque"),
     NoKey, nullptr},
    {ID_WINDOW_ARRANGE, QT_TRANSLATE_NOOP("Trafilane", "&Réorganiser les icônes"),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Réorganise les icônes en bas de la fenêtre\nRéorganiser les icônes"),
     NoKey, nullptr},
    {ID_APP_ABOUT, QT_TRANSLATE_NOOP("Trafilane", "&À propos de Trafilane..."),
     QT_TRANSLATE_NOOP("Trafilane",
                       "Affiche des informations sur Trafilane\nÀ propos de Trafilane"),
     NoKey, "app-about"},
    {ID_NEXT_PANE, "",
     QT_TRANSLATE_NOOP("Trafilane", "Bascule vers le volet de fenêtre suivant\nVolet suivant"),
     Qt::Key_F6, nullptr},
    {ID_PREV_PANE, "",
     QT_TRANSLATE_NOOP("Trafilane", "Bascule vers le volet de fenêtre précédent\nVolet précédent"),
     Qt::SHIFT | Qt::Key_F6, nullptr},
    {ID_FILE_MRU_FILE1, "", RecentFilePrompt, NoKey, nullptr},
    {ID_FILE_MRU_FILE2, "", RecentFilePrompt, NoKey, nullptr},
    {ID_FILE_MRU_FILE3, "", RecentFilePrompt, NoKey, nullptr},
    {ID_FILE_MRU_FILE4, "", RecentFilePrompt, NoKey, nullptr},
});

// Toolbar order by command id, with a 0 between each two groups of ids. The size 42 is exactly the
// number of initialisers. std::array accepts fewer and fills the rest with 0, so an id removed
// without lowering the size leaves a trailing 0. Only a list longer than 42 fails to compile.
constexpr std::array<int, 42> g_toolbar{
    ID_FILE_NEW,       ID_FILE_OPEN,      ID_FILE_SAVE,        0,
    ID_EDIT_CUT,       ID_EDIT_COPY,      ID_EDIT_PASTE,       0,
    ID_EDIT_UNDO,      ID_EDIT_REDO,      0,
    ID_VIEW_PROPERTIES, ID_VIEW_GRID,     ID_VIEW_ERRORS,      ID_VIEW_ZOOMIN,
    ID_VIEW_ZOOMOUT,   0,                 ID_TOOL_HAND,        ID_TOOL_SELECT,
    ID_TOOL_ROADEND,   ID_TOOL_TURN,      ID_TOOL_TJUNCTION,   ID_TOOL_CROSSROAD,
    ID_TOOL_STRAIGHT,  0,                 ID_ROTATE_LEFT,      ID_ROTATE_RIGHT,
    ID_EDIT_CLEAR,     0,                 ID_SIM_RUN,          ID_SIM_PAUSE,
    ID_SIM_STEP_BACK,  ID_SIM_STEP,       ID_SIM_RUN_UNTIL,    ID_SIM_RESET,
    ID_SIM_ADD_OBSTACLE, 0,               ID_LOG_ENABLE,       ID_LOG_FILE,
    0,                 ID_APP_EXIT,       ID_APP_ABOUT,
};

using E = MenuEntry;

// The main frame's menu bar as one flat list read in order: each Popup row names a top-level menu,
// followed by the rows up to the next Popup. Item rows carry only a command id, so their text
// comes from the command table, except for the status bar row, which carries a text of its own.
// The RecentFiles row carries ID_FILE_MRU_FILE1 and RecentFilePlaceholder. Separator and
// LanguageMenu rows carry nothing else.
const auto g_mainFrameMenu = std::to_array<MenuEntry>({
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Fichier")},
    {E::Item, ID_FILE_NEW},
    {E::Item, ID_FILE_OPEN},
    {E::Separator},
    {E::RecentFiles, ID_FILE_MRU_FILE1, RecentFilePlaceholder},
    {E::Separator},
    {E::Item, ID_APP_EXIT},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Affichage")},
    {E::Item, ID_VIEW_TOOLBAR},
    {E::Item, ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("Trafilane", "&Barre d'état")},
    {E::LanguageMenu},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "Ai&de")},
    {E::Item, ID_APP_ABOUT},
});

// The fuller layout, which adds edit, graph, simulation and window menus to the file, view and
// help menus. Its file menu also adds close, save, save as and image export. A Submenu row and its
// EndSubmenu enclose the four heat-map choices inside the view menu, and the WindowList row ends
// the window menu. No Item row here gives its own text, so every id used must have a row in
// g_commands, and each one does.
const auto g_circuitMenu = std::to_array<MenuEntry>({
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Fichier")},
    {E::Item, ID_FILE_NEW},
    {E::Item, ID_FILE_OPEN},
    {E::Item, ID_FILE_CLOSE},
    {E::Item, ID_FILE_SAVE},
    {E::Item, ID_FILE_SAVE_AS},
    {E::Item, ID_FILE_EXPORT_IMAGE},
    {E::Separator},
    {E::RecentFiles, ID_FILE_MRU_FILE1, RecentFilePlaceholder},
    {E::Separator},
    {E::Item, ID_APP_EXIT},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Edition")},
    {E::Item, ID_EDIT_UNDO},
    {E::Item, ID_EDIT_REDO},
    {E::Separator},
    {E::Item, ID_EDIT_CUT},
    {E::Item, ID_EDIT_COPY},
    {E::Item, ID_EDIT_PASTE},
    {E::Item, ID_EDIT_DUPLICATE},
    {E::Separator},
    {E::Item, ID_EDIT_CLEAR},
    {E::Item, ID_EDIT_SELECT_ALL},
    {E::Item, ID_EDIT_DESELECT},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Graphe")},
    {E::Item, ID_TOOL_HAND},
    {E::Item, ID_TOOL_SELECT},
    {E::Item, ID_TOOL_ROADEND},
    {E::Item, ID_TOOL_TURN},
    {E::Item, ID_TOOL_TJUNCTION},
    {E::Item, ID_TOOL_CROSSROAD},
    {E::Item, ID_TOOL_STRAIGHT},
    {E::Separator},
    {E::Item, ID_ROTATE_LEFT},
    {E::Item, ID_ROTATE_RIGHT},
    {E::Separator},
    {E::Item, ID_GRID_SIZE},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Simulation")},
    {E::Item, ID_SIM_RUN},
    {E::Item, ID_SIM_PAUSE},
    {E::Item, ID_SIM_STEP},
    {E::Item, ID_SIM_STEP_BACK},
    {E::Item, ID_SIM_RUN_UNTIL},
    {E::Item, ID_SIM_RESET},
    {E::Separator},
    {E::Item, ID_SIM_ADD_OBSTACLE},
    {E::Separator},
    {E::Item, ID_LOG_ENABLE},
    {E::Item, ID_LOG_FILE},
    {E::Separator},
    {E::Item, ID_SIM_SEED_INFO},
    {E::Item, ID_SIM_CHOOSE_SEED},
    {E::Item, ID_SIM_COPY_COMMAND},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "&Affichage")},
    {E::Item, ID_VIEW_TOOLBAR},
    {E::Item, ID_VIEW_STATUS_BAR},
    {E::Item, ID_VIEW_PROPERTIES},
    {E::Item, ID_VIEW_OVERVIEW},
    {E::Item, ID_VIEW_PLOTS},
    {E::Submenu, 0, QT_TRANSLATE_NOOP("Trafilane", "Carte de &chaleur")},
    {E::Item, ID_VIEW_HEATMAP_NONE},
    {E::Item, ID_VIEW_HEATMAP_OCCUPANCY},
    {E::Item, ID_VIEW_HEATMAP_STOPPED},
    {E::Item, ID_VIEW_HEATMAP_PASSAGES},
    {E::EndSubmenu},
    {E::Separator},
    {E::Item, ID_VIEW_GRID},
    {E::Item, ID_VIEW_ERRORS},
    {E::Item, ID_VIEW_NEXT_ERROR},
    {E::Item, ID_VIEW_PREV_ERROR},
    {E::Item, ID_VIEW_ZOOMIN},
    {E::Item, ID_VIEW_ZOOMOUT},
    {E::Separator},
    {E::LanguageMenu},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "F&enêtre")},
    {E::Item, ID_WINDOW_NEW},
    {E::Item, ID_WINDOW_CASCADE},
    {E::Item, ID_WINDOW_TILE_HORZ},
    {E::Item, ID_WINDOW_ARRANGE},
    {E::WindowList},
    {E::Popup, 0, QT_TRANSLATE_NOOP("Trafilane", "Ai&de")},
    {E::Item, ID_APP_ABOUT},
});

} // namespace

// Exposes the command table in declaration order. Each row holds an id, a menu text whose part
// after a tab is only a key hint, a prompt, a key combination and an icon name or nullptr. Redo
// carries one extra combination, Ctrl+Shift+Z. The two pane rows and the four ID_FILE_MRU_FILE
// rows have an empty menu text, and the four recent-file rows share RecentFilePrompt.
std::span<const CommandInfo> Commands() { return g_commands; }

// A linear search in table order. The first row with the id wins, so a duplicated id would hide
// the later row. An id with no row gives nullptr, which callers must check. A pointer that is
// found points into static storage and stays valid.
const CommandInfo* FindCommand(int id) {
    for (const CommandInfo& c : Commands())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Null and empty texts skip the translator and go straight through QString::fromUtf8; the pane and
// recent-file rows rely on this for their menu texts. Any other text is looked up in the same
// context the tables are marked with, and it comes back as its source text when no translation is
// loaded.
QString TrText(const char* text) {
    return text == nullptr || *text == '\0' ? QString::fromUtf8(text)
                                            : QCoreApplication::translate("Trafilane", text);
}

// Translates first and splits afterwards, so a translation may move the newline. For a prompt A\nB
// the result is A. A prompt without a newline comes back whole.
QString CommandPrompt(const CommandInfo& info) {
    const QString s = TrText(info.prompt);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.left(nl);
}

// The counterpart of CommandPrompt: the text after the first newline. A\nB gives B, A\nB\nC gives
// B\nC, and a prompt with no newline gives an empty QString.
QString CommandToolTip(const CommandInfo& info) {
    const QString s = TrText(info.prompt);
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? QString() : s.mid(nl + 1);
}

// Hands out all 42 toolbar entries in order, zeros included, as a view onto the static array
// rather than a copy.
std::span<const int> ToolbarLayout() { return g_toolbar; }

// A view onto the main frame layout. Its length follows the initialiser list.
std::span<const MenuEntry> MainFrameMenu() { return g_mainFrameMenu; }
// A view onto the circuit layout, built the same way as MainFrameMenu.
std::span<const MenuEntry> CircuitMenu() { return g_circuitMenu; }

// Translates the whole DocTemplateString, splits it at each newline and picks the field at index.
// QString::split keeps empty parts by default, so an empty field between two newlines still takes
// its position. An index past the last field gives an empty QString: with three fields, index 2 is
// the third and index 3 is empty.
QString GetDocString(DocStringIndex index) {
    const QStringList fields = TrText(DocTemplateString).split(u'\n');
    return index < fields.size() ? fields[index] : QString();
}
