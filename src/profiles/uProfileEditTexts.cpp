/*
 * Provides the fixed texts of the profile editor, its dialogs and the messages about saving
 * profiles, each in German, English and French in this order. They lie in five constant tables,
 * and one accessor per table hands out a reference; picking the language is left to the reader of
 * the text, as uProfileEditState.cpp does with tx(). The tables hold no state and need no set-up
 * call. Several texts contain placeholders or end where a value is to follow, so a changed text
 * has to keep its form in all three languages.
 */
#include "profiles/uProfileEditTexts.h"

namespace vorsa {

namespace {

// Designated initializers must follow the order in which the struct declares its fields, and a
// field left out compiles but has no text from here. The entries of aPageCaptions and aPageTitles
// follow TEditPage, epStart to epFinish, so a new or moved page needs both lists changed.
// aModeDescriptions is positional too, and each of its texts needs its one %s for the mode name.
// The blanks at the inner ends of sKeepVersionsBefore and sKeepVersionsAfter separate the words
// from the number between them. nameCheck() and saveBlocker() build their messages from the sName,
// sNeed, sPathsIdentical and sProgramListProblem entries.
constexpr TProfileEditTexts kEditTexts{
    .aPageCaptions{{
        {"Start", "Start", "Début"},
        {"Quellverzeichnis", "Source folder", "Dossier source"},
        {"Zielverzeichnis", "Destination folder", "Dossier de destination"},
        {"Daten auswählen", "Select data", "Sélectionner les données"},
        {"Intervall", "Interval", "Intervalle"},
        {"Modus", "Mode", "Mode"},
        {"Optionen", "Options", "Options"},
        {"Abschluss", "Finish", "Fin"},
    }},
    .aPageTitles{{
        {"Wie möchten Sie das Profil einrichten?", "How would you like to set up the profile?",
         "Comment souhaitez-vous configurer le profil ?"},
        {"Welche Daten sollen gesichert werden?", "Which data should be backed up?",
         "Quelles données faut-il sauvegarder ?"},
        {"Wohin sollen die Daten gesichert werden?", "Where should the data be backed up to?",
         "Où faut-il sauvegarder les données ?"},
        {"Welche Daten des Quellverzeichnisses sollen verarbeitet werden?",
         "Which data of the source folder should be processed?",
         "Quelles données du dossier source faut-il traiter ?"},
        {"Wann soll das Profil ausgeführt werden?", "When should the profile run?",
         "Quand le profil doit-il être exécuté ?"},
        {"Wie sollen die Daten verarbeitet werden?", "How should the data be processed?",
         "Comment les données doivent-elles être traitées ?"},
        {"Weitere Optionen", "Further options", "Autres options"},
        {"Geben Sie dem Profil einen Namen", "Give the profile a name", "Donnez un nom au profil"},
    }},
    .sExpressSetup{"Express-Setup", "Express setup", "Configuration express"},
    .sExpressSetupHint{"Nur die wichtigsten Einstellungen werden abgefragt. Empfohlen für die meisten Profile.",
                       "Only the most important settings are asked for. Recommended for most profiles.",
                       "Seuls les réglages les plus importants sont demandés. Recommandé pour la plupart des profils."},
    .sAdvancedSetup{"Erweitertes Setup", "Advanced setup", "Configuration avancée"},
    .sAdvancedSetupHint{"Alle Einstellungen werden angezeigt: Datenauswahl, Versionen, Programme, Wechseldatenträger "
                        "und vieles mehr.",
                        "All settings are shown: data selection, versions, programs, removable drives and much more.",
                        "Tous les réglages sont affichés : sélection des données, versions, programmes, supports "
                        "amovibles et bien plus."},
    .sSourceLabel{"Bitte wählen Sie das Quellverzeichnis aus:", "Please choose the source folder:",
                  "Veuillez choisir le dossier source :"},
    .sIncludeSubfolders{"Schließe Unterverzeichnisse mit ein", "Include subfolders", "Inclure les sous-dossiers"},
    .sTransferStructure{"Verzeichnisstruktur des Quellverzeichnisses zum Zielverzeichnis übertragen",
                        "Rebuild the folder structure of the source folder in the destination folder",
                        "Reproduire l'arborescence du dossier source dans le dossier de destination"},
    .sAppendSourcePath{"Verarbeite komplettes Quellverzeichnis statt nur den Inhalt",
                       "Process the whole source folder instead of only its content",
                       "Traiter le dossier source entier au lieu de son seul contenu"},
    .sVolumeObligation{"Profil nur starten wenn Volumenname:", "Run the profile only if the volume name is:",
                       "N'exécuter le profil que si le nom du volume est :"},
    .sDestinationLabel{"Bitte wählen Sie das Zielverzeichnis aus:", "Please choose the destination folder:",
                       "Veuillez choisir le dossier de destination :"},
    .sSourceShown{"Quellverzeichnis:", "Source folder:", "Dossier source :"},
    .sUseFileAge{"Nutze Änderungsdatum als Verarbeitungskriterium", "Use the modification date as processing criterion",
                 "Utiliser la date de modification comme critère de traitement"},
    .sChooseFolder{"Bitte wählen Sie ein Verzeichnis aus", "Please choose a folder", "Veuillez choisir un dossier"},
    .sBrowse{"Verzeichnis auswählen", "Choose folder", "Choisir un dossier"},
    .sAllData{"Alle Daten im Quellverzeichnis verarbeiten", "Process all data in the source folder",
              "Traiter toutes les données du dossier source"},
    .sSelectedData{"Nur ausgewählte Daten aus dem Quellverzeichnis verarbeiten",
                   "Process only selected data from the source folder",
                   "Ne traiter que les données sélectionnées du dossier source"},
    .sIncludeList{"Folgende Dateien und Verzeichnisse einschließen:", "Include the following files and folders:",
                  "Inclure les fichiers et dossiers suivants :"},
    .sExcludeList{"Folgende Dateien und Verzeichnisse ausschließen:", "Exclude the following files and folders:",
                  "Exclure les fichiers et dossiers suivants :"},
    .sIntervalLabel{"Bitte wählen Sie aus, wann das Profil ausgeführt werden soll:",
                    "Please choose when the profile should run:",
                    "Veuillez choisir quand le profil doit être exécuté :"},
    .sRunEvery{"Profil ausführen alle", "Run the profile every", "Exécuter le profil toutes les"},
    .sRunDailyAt{"Profil täglich ausführen um:", "Run the profile every day at:",
                 "Exécuter le profil chaque jour à :"},
    .sManualNote{"Das Profil wird nur ausgeführt, wenn Sie es starten.", "The profile runs only when you start it.",
                 "Le profil n'est exécuté que lorsque vous le lancez."},
    .sOnChangeNote{"Das Profil wird ausgeführt, sobald sich Daten im Quellverzeichnis ändern.",
                   "The profile runs as soon as data in the source folder changes.",
                   "Le profil est exécuté dès que des données du dossier source changent."},
    .sDontRunBefore{"Nicht ausführen vor:", "Do not run before:", "Ne pas exécuter avant :"},
    .sAlsoRunAt{"Führe Profil auch aus beim ...", "Also run the profile at ...", "Exécuter aussi le profil au ..."},
    .sAtProgramStart{"... Programmstart", "... program start", "... démarrage du programme"},
    .sAtProgramEnd{"... Programmende", "... program end", "... arrêt du programme"},
    .sNotOnDays{"Führe Profil nicht aus am", "Do not run the profile on", "Ne pas exécuter le profil le"},
    .sModeLabel{"Bitte wählen Sie einen Verarbeitungsmodus aus:", "Please choose a processing mode:",
                "Veuillez choisir un mode de traitement :"},
    .aModeDescriptions{{
        {"%s: Alle Dateien des Quellverzeichnisses, die im Zielverzeichnis fehlen oder dort älter sind, werden "
         "in das Zielverzeichnis kopiert. Im Zielverzeichnis wird nichts gelöscht.",
         "%s: every file of the source folder that is missing in the destination folder or older there is copied "
         "to the destination folder. Nothing is deleted in the destination folder.",
         "%s : chaque fichier du dossier source absent du dossier de destination ou plus ancien là-bas y est copié. "
         "Rien n'est supprimé dans le dossier de destination."},
        {"%s: Wie die einfache Kopie; zusätzlich werden Dateien und Verzeichnisse, die es im Quellverzeichnis nicht "
         "mehr gibt, aus dem Zielverzeichnis gelöscht. Das Zielverzeichnis wird so zu einem genauen Abbild.",
         "%s: like the simple copy; in addition, files and folders that no longer exist in the source folder are "
         "deleted from the destination folder, which thus becomes an exact image.",
         "%s : comme la copie simple ; en outre, les fichiers et dossiers qui n'existent plus dans le dossier source "
         "sont supprimés du dossier de destination, qui devient ainsi une image exacte."},
        {"%s: Die Dateien werden in das Zielverzeichnis kopiert und anschließend im Quellverzeichnis gelöscht, "
         "sobald ihre Kopie vollständig ist.",
         "%s: the files are copied to the destination folder and then deleted in the source folder once their "
         "copy is complete.",
         "%s : les fichiers sont copiés dans le dossier de destination puis supprimés du dossier source dès que "
         "leur copie est complète."},
        {"%s: Wie Verschieben; zusätzlich werden veraltete Daten aus dem Zielverzeichnis gelöscht.",
         "%s: like move; in addition, outdated data is deleted from the destination folder.",
         "%s : comme le déplacement ; en outre, les données obsolètes sont supprimées du dossier de destination."},
        {"%s: Die Daten des Quellverzeichnisses werden in ein ZIP- oder 7z-Archiv im Zielverzeichnis gepackt.",
         "%s: the data of the source folder is packed into a ZIP or 7z archive in the destination folder.",
         "%s : les données du dossier source sont compressées dans une archive ZIP ou 7z dans le dossier de "
         "destination."},
        {"%s: Wie Komprimieren; zusätzlich werden veraltete Daten aus dem Zielverzeichnis gelöscht.",
         "%s: like compress; in addition, outdated data is deleted from the destination folder.",
         "%s : comme la compression ; en outre, les données obsolètes sont supprimées du dossier de destination."},
        {"%s: Neuere Dateien werden in beide Richtungen kopiert, sodass Quell- und Zielverzeichnis danach denselben "
         "Inhalt haben.",
         "%s: newer files are copied in both directions, so that the source and destination folders end up with "
         "the same content.",
         "%s : les fichiers plus récents sont copiés dans les deux sens, de sorte que les dossiers source et "
         "destination aient ensuite le même contenu."},
        {"%s: Das Quellverzeichnis wird ohne Vergleich der Dateien vollständig in das Zielverzeichnis gespiegelt; "
         "was dort nicht im Quellverzeichnis vorkommt, wird gelöscht.",
         "%s: the source folder is mirrored completely into the destination folder without comparing the files; "
         "whatever is not in the source folder is deleted there.",
         "%s : le dossier source est entièrement mis en miroir dans le dossier de destination sans comparer les "
         "fichiers ; ce qui n'existe pas dans le dossier source y est supprimé."},
    }},
    .sArchivePanel{"Archiv", "Archive", "Archive"},
    .sArchiveOptions{"Erweiterte Archiv-Optionen anzeigen", "Show advanced archive options",
                     "Afficher les options d'archive avancées"},
    .sKeepVersionsBefore{"Behalte ", "Keep ", "Conserver "},
    .sKeepVersionsAfter{" Version(en) gelöschter Dateien des Zielverzeichnisses",
                        " version(s) of deleted files of the destination folder",
                        " version(s) des fichiers supprimés du dossier de destination"},
    .sBackupDir{"Verschiebe gelöschte Dateien in das folgende Verzeichnis:", "Move deleted files to this folder:",
                "Déplacer les fichiers supprimés dans le dossier suivant :"},
    .sAdvancedSettings{"Erweiterte Profileinstellungen anzeigen", "Show advanced profile settings",
                       "Afficher les paramètres avancés du profil"},
    .sNameLabel{"Profilname:", "Profile name:", "Nom du profil :"},
    .sAskBeforeRunning{"Nachfragen, bevor das Profil ausgeführt wird", "Ask before the profile runs",
                       "Demander avant d'exécuter le profil"},
    .sShowPreview{"Vorschau anzeigen, bevor der Kopiervorgang gestartet wird", "Show a preview before copying starts",
                  "Afficher un aperçu avant le début de la copie"},
    .sEnableLog{"Log-Funktion für dieses Profil aktivieren", "Enable the log for this profile",
                "Activer le journal pour ce profil"},
    .sEnableStatistics{"Statistik für dieses Profil aktivieren", "Enable statistics for this profile",
                       "Activer les statistiques pour ce profil"},
    .sPriorityLabel{"Profilpriorität:", "Profile priority:", "Priorité du profil :"},
    .sGroupLabel{"Bitte wählen Sie eine Profilgruppe aus:", "Please choose a profile group:",
                 "Veuillez choisir un groupe de profils :"},
    .sDeletionWarning{"    (!) WARNUNG (!) Durch das von Ihnen gewählte Profil, werden alle Dateidaten, welche sich im "
                      "Quellverzeichnis aber nicht im Zielverzeichnis befinden, aus dem Zielverzeichnis gelöscht bzw. "
                      "in den Papierkorb verschoben (siehe Einstellungen).",
                      "    (!) WARNING (!) With the mode you chose, all files that are in the destination folder but "
                      "not in the source folder are deleted from the destination folder or moved to the trash (see "
                      "settings).",
                      "    (!) ATTENTION (!) Avec le mode choisi, tous les fichiers qui se trouvent dans le dossier de "
                      "destination mais pas dans le dossier source sont supprimés du dossier de destination ou "
                      "déplacés dans la corbeille (voir les paramètres)."},
    .sNameInUse{"Der von Ihnen eingegebene Profilname wird bereits verwendet.",
                "The profile name you entered is already in use.", "Le nom de profil saisi est déjà utilisé."},
    .sNameInvalidChars{"Der von Ihnen eingegebene Profilname enthält mindestens ein ungültiges Sondereichen.",
                       "The profile name you entered contains at least one invalid special character.",
                       "Le nom de profil saisi contient au moins un caractère spécial non valide."},
    .sNameWillBe{"Folgender Profilname wird nach dem Speichern übernommen:",
                 "The following profile name will be used after saving:",
                 "Le nom de profil suivant sera utilisé après l'enregistrement :"},
    .sNameTakenByOther{"Ein anderes Profil trägt bereits diesen Namen. Bitte wählen Sie einen anderen Namen.",
                       "Another profile already has this name. Please choose another name.",
                       "Un autre profil porte déjà ce nom. Veuillez choisir un autre nom."},
    .sNeedSource{"Bitte geben Sie ein Quellverzeichnis an.", "Please enter a source folder.",
                 "Veuillez indiquer un dossier source."},
    .sNeedDestination{"Bitte geben Sie ein Zielverzeichnis an.", "Please enter a destination folder.",
                      "Veuillez indiquer un dossier de destination."},
    .sPathsIdentical{"Quell- und Zielverzeichnis dürfen nicht identisch sein.",
                     "The source and destination folders must not be the same.",
                     "Les dossiers source et destination ne doivent pas être identiques."},
    .sNeedName{"Bitte geben Sie einen Profilnamen ein.", "Please enter a profile name.",
               "Veuillez saisir un nom de profil."},
    .sProgramListProblem{"Pfade und Parameter auszuführender Programme dürfen kein Komma enthalten "
                         "(siehe erweiterte Profileinstellungen).",
                         "Paths and parameters of programs to run must not contain a comma (see the advanced "
                         "profile settings).",
                         "Les chemins et paramètres des programmes à exécuter ne doivent pas contenir de virgule "
                         "(voir les paramètres avancés du profil)."},
    .sReallyClose{"Möchten Sie dieses Fenster wirklich schließen?\r\n\r\nWarnung: alle Änderungen, welche noch nicht "
                  "gespeichert wurden, gehen verloren!",
                  "Do you really want to close this window?\r\n\r\nWarning: all changes that have not been saved "
                  "yet will be lost!",
                  "Voulez-vous vraiment fermer cette fenêtre ?\r\n\r\nAttention : toutes les modifications qui n'ont "
                  "pas encore été enregistrées seront perdues !"},
    .sSingleCoreWarning{"Warnung!\r\n\r\nIhr Computer verwendet einen Einzelkernprozessor.\r\nWenn die Priorität zu "
                        "hoch gesetzt wird kann es sein, dass Ihr Computer möglicherweise nicht mehr reagiert.\r\n"
                        "Bitte setzen Sie deshalb die Priorität niemals zu hoch.",
                        "Warning!\r\n\r\nYour computer uses a single-core processor.\r\nIf the priority is set too "
                        "high, your computer may stop responding.\r\nPlease never set the priority too high.",
                        "Attention !\r\n\r\nVotre ordinateur utilise un processeur à un seul cœur.\r\nSi la priorité "
                        "est trop élevée, votre ordinateur risque de ne plus répondre.\r\nNe réglez donc jamais la "
                        "priorité trop haut."},
};

// The lists are positional: aChildCaptions has five texts, while aChildHints has hints for the
// first four and none for the display mode. sResetPage takes a page caption for its %s. In
// sExampleSource and sExampleDest the first %s is the place where the drive is mounted; the second
// is the destination in one and the source in the other, so a translation must not swap them.
// Their bold tags need a display that understands rich text. Where a text is split over several
// literals, the blank at the end of a piece keeps the words apart, since the compiler joins them
// directly.
constexpr TAdvancedSettingsTexts kAdvancedTexts{
    .sCaption{"Erweiterte Einstellungen", "Advanced settings", "Paramètres avancés"},
    .aPageCaptions{{
        {"Dateiverarbeitung", "File handling", "Traitement des fichiers"},
        {"Auszuführende Programme", "Programs to run", "Programmes à exécuter"},
        {"Wechseldatenträger", "Removable drives", "Supports amovibles"},
    }},
    .sResetAll{"Alle Einstellungen auf Standard zurücksetzen", "Reset all settings to default",
               "Rétablir tous les paramètres par défaut"},
    .sResetPage{"\"%s\"-Einstellungen auf Standard zurücksetzen", "Reset \"%s\" settings to default",
                "Rétablir les paramètres « %s » par défaut"},
    .sOk{"OK", "OK", "OK"},
    .sCopyFileAttributes{"Übertrage Attribute und Zeitangaben von Dateien und Verzeichnissen",
                         "Transfer attributes and times of files and folders",
                         "Transférer les attributs et les dates des fichiers et dossiers"},
    .sCopySystemFiles{"Systemdateien verarbeiten", "Process system files", "Traiter les fichiers système"},
    .sCopyHiddenFiles{"Versteckte Dateien verarbeiten", "Process hidden files", "Traiter les fichiers cachés"},
    .sCopyProtectedFiles{"Schreibgeschützte Dateien verarbeiten", "Process read-only files",
                         "Traiter les fichiers en lecture seule"},
    .sTryToOverwriteProtected{"Versuche schreibgeschützte Dateien zu überschreiben",
                              "Try to overwrite read-only files", "Essayer d'écraser les fichiers en lecture seule"},
    .sCopyEmptyFolders{"Leere Verzeichnisse verarbeiten", "Process empty folders", "Traiter les dossiers vides"},
    .sDeleteEmptyFromSource{"Leere Verzeichnisse aus dem Quellverzeichnis löschen",
                            "Delete empty folders from the source folder",
                            "Supprimer les dossiers vides du dossier source"},
    .sDeleteEmptyFromDest{"Leere Verzeichnisse aus dem Zielverzeichnis löschen",
                          "Delete empty folders from the destination folder",
                          "Supprimer les dossiers vides du dossier de destination"},
    .sIgnoreOlderThan{"Ignoriere Dateien, die älter sind als", "Ignore files older than",
                      "Ignorer les fichiers plus anciens que"},
    .sIgnoreNewerThan{"Ignoriere Dateien, die neuer sind als", "Ignore files newer than",
                      "Ignorer les fichiers plus récents que"},
    .sProgramsBefore{"Führe folgende Programme vor dem Verarbeitungsprozess aus:",
                     "Run the following programs before processing:",
                     "Exécuter les programmes suivants avant le traitement :"},
    .sProgramsAfter{"Führe folgende Programme nach dem Verarbeitungsprozess aus:",
                    "Run the following programs after processing:",
                    "Exécuter les programmes suivants après le traitement :"},
    .aChildCaptions{{
        {"Parameter:", "Parameters:", "Paramètres :"},
        {"Verzögerung in ms:", "Delay in ms:", "Délai en ms :"},
        {"Ausführung erzwingen:", "Force execution:", "Forcer l'exécution :"},
        {"Auf Beendigung warten:", "Wait for completion:", "Attendre la fin :"},
        {"Anzeigemodus:", "Display mode:", "Mode d'affichage :"},
    }},
    .aChildHints{{
        {"Hier können Startparameter angegeben werden", "Start parameters can be entered here",
         "Les paramètres de démarrage peuvent être saisis ici"},
        {"Verzögerung in Millisekunden vor der Ausführung", "Delay in milliseconds before the start",
         "Délai en millisecondes avant l'exécution"},
        {"Auch ausführen, wenn Profil keine Daten verarbeitet hat", "Also run when the profile processed no data",
         "Exécuter aussi lorsque le profil n'a traité aucune donnée"},
        {"Auf Beendigung dieses Programms warten, bis das nächste ausgeführt wird",
         "Wait for this program to end before the next one starts",
         "Attendre la fin de ce programme avant d'exécuter le suivant"},
    }},
    .sPossibleValues{"Mögliche Werte:", "Possible values:", "Valeurs possibles :"},
    .sParamPlaceholder{"Parameter (optional)", "Parameters (optional)", "Paramètres (facultatif)"},
    .sAdd{"Programm hinzufügen", "Add program", "Ajouter un programme"},
    .sChange{"Programm ändern", "Change program", "Modifier le programme"},
    .sRemove{"Programm entfernen", "Remove program", "Retirer le programme"},
    .sUp{"Nach oben", "Move up", "Monter"},
    .sDown{"Nach unten", "Move down", "Descendre"},
    .sCopy{"Kopieren", "Copy", "Copier"},
    .sPaste{"Einfügen", "Paste", "Coller"},
    .sChooseProgram{"Programm auswählen", "Choose program", "Choisir un programme"},
    .sCommaInProgram{"Pfade und Parameter auszuführender Programme dürfen kein Komma enthalten:",
                     "Paths and parameters of programs to run must not contain a comma:",
                     "Les chemins et paramètres des programmes à exécuter ne doivent pas contenir de virgule :"},
    .sDriveIntro{"Profile können automatisch ausgeführt werden, wenn ein Wechseldatenträger angeschlossen wird. "
                 "Profil automatisch ausführen:",
                 "Profiles can run automatically when a removable drive is connected. Run the profile "
                 "automatically:",
                 "Les profils peuvent être exécutés automatiquement lorsqu'un support amovible est connecté. "
                 "Exécuter le profil automatiquement :"},
    .sRunWithSourceDrive{"Laufwerksbuchstabe des Wechseldatenträgers/Quell-Verzeichnisses: %s",
                         "Drive of the removable drive/source folder: %s",
                         "Lecteur du support amovible/dossier source : %s"},
    .sRunWithDestDrive{"Laufwerksbuchstabe des Wechseldatenträgers/Ziel-Verzeichnisses: %s",
                       "Drive of the removable drive/destination folder: %s",
                       "Lecteur du support amovible/dossier de destination : %s"},
    .sDiskNameMustBe{"Name des Datenträgers muss sein:", "The volume name must be:", "Le nom du volume doit être :"},
    .sExampleSource{"Beispiel: Sobald der Datenträger unter <b>%s</b> eingehängt wird, werden die Daten von dort "
                    "nach <b>%s</b> gesichert.",
                    "Example: as soon as the drive is mounted at <b>%s</b>, its data is backed up to "
                    "<b>%s</b>.",
                    "Exemple : dès que le support est monté sous <b>%s</b>, ses données sont sauvegardées vers "
                    "<b>%s</b>."},
    .sExampleDest{"Beispiel: Sobald der Datenträger unter <b>%s</b> eingehängt wird, werden die Daten von "
                  "<b>%s</b> darauf gesichert.",
                  "Example: as soon as the drive is mounted at <b>%s</b>, the data of <b>%s</b> is backed up "
                  "onto it.",
                  "Exemple : dès que le support est monté sous <b>%s</b>, les données de <b>%s</b> y sont "
                  "sauvegardées."},
    .sNoDrive{"(kein eigener Datenträger)", "(no drive of its own)", "(aucun support propre)"},
};

// The smallest table, for the dialog that picks files and folders. Its mask hint explains the
// signs that can be typed into the include and exclude lists, so it has to change together with
// the masks those lists accept.
constexpr TDataSelectionTexts kDataSelectionTexts{
    .sCaption{"Daten auswählen", "Select data", "Sélectionner les données"},
    .sBusy{"Verzeichnisliste wird erstellt. Einen Augenblick bitte ...", "Creating directory list. Please be patient ...",
           "Création de liste de répertoires. Veuillez patienter ..."},
    .sOk{"OK", "OK", "OK"},
    .sMaskHint{"Masken mit * und ? können direkt in die Liste geschrieben werden, z. B. *.tmp.",
               "Masks with * and ? can be typed into the list directly, e.g. *.tmp.",
               "Les masques avec * et ? peuvent être saisis directement dans la liste, p. ex. *.tmp."},
};

// aMethodDescriptions and aEncryptionDescriptions carry no key, so their order has to match the
// choices they describe: storing without compression comes first among the methods, and no
// encryption, AES with 128, 192 and 256 bits and the old ZIP encryption follow one another in the
// second list. Names such as ZIP and 7z are repeated three times because each text has one entry
// per language. In sMaskHelp the percent signs are doubled, the form a printf-style formatter
// prints as one, so %%yyyy%% comes out as %yyyy%; new placeholders should be written the same way.
constexpr TArchiveOptionsTexts kArchiveTexts{
    .sCaption{"Archiv-Optionen", "Archive options", "Options d'archive"},
    .aPageCaptions{{
        {"Allgemein", "General", "Général"},
        {"ZIP-Optionen", "ZIP options", "Options ZIP"},
        {"7z-Optionen", "7z options", "Options 7z"},
        {"Archivname/Passwort", "Archive name/password", "Nom de l'archive/mot de passe"},
    }},
    .sZip{"ZIP", "ZIP", "ZIP"},
    .sZipHint{"Das am häufigsten genutzte Format. Schnelle Kompression aber relativ große Archive.",
              "The most widely used format. Fast compression but relatively large archives.",
              "Le format le plus utilisé. Compression rapide mais archives relativement grandes."},
    .s7z{"7z", "7z", "7z"},
    .s7zHint{"Langsame Kompression dafür wesentlich kleinere Archive als bei der ZIP-Kompression.",
             "Slow compression but much smaller archives than with ZIP compression.",
             "Compression lente mais archives bien plus petites qu'avec la compression ZIP."},
    .sThreads{"Anzahl Threads:", "Number of threads:", "Nombre de threads :"},
    .sThreadsAuto{"automatisch", "automatic", "automatique"},
    .sLevel{"Kompressionslevel:", "Compression level:", "Niveau de compression :"},
    .sDictionary{"Wörterbuchgröße:", "Dictionary size:", "Taille du dictionnaire :"},
    .sVolume{"Volumengröße:", "Volume size:", "Taille des volumes :"},
    .sKiloByte{"(KiloByte)", "(kilobytes)", "(kilo-octets)"},
    .sVolumeHint{"0 = ein einziges Archiv", "0 = one single archive", "0 = une seule archive"},
    .sMethod{"Komprssionsmethode", "Compression method", "Méthode de compression"},
    .sEncryption{"Verschlüsselung", "Encryption", "Chiffrement"},
    .aMethodDescriptions{{
        {"Die Dateien werden ohne Kompression gespeichert. Sehr schnell, aber das Archiv wird nicht kleiner.",
         "The files are stored without compression. Very fast, but the archive does not get smaller.",
         "Les fichiers sont stockés sans compression. Très rapide, mais l'archive n'est pas plus petite."},
        {"Das Standardverfahren für ZIP-Archive. Von jedem Programm lesbar, schnell und mit ordentlicher "
         "Kompression.",
         "The standard method of ZIP archives. Readable by every program, fast and with decent compression.",
         "La méthode standard des archives ZIP. Lisible par tous les programmes, rapide et avec une bonne "
         "compression."},
        {"Eine Erweiterung von Deflate mit größerem Fenster. Etwas bessere Kompression, aber nicht von jedem "
         "Programm lesbar.",
         "An extension of Deflate with a larger window. Slightly better compression, but not readable by every "
         "program.",
         "Une extension de Deflate avec une fenêtre plus grande. Compression un peu meilleure, mais pas lisible "
         "par tous les programmes."},
        {"Bessere Kompression als Deflate, vor allem bei Texten, aber langsamer.",
         "Better compression than Deflate, especially for texts, but slower.",
         "Meilleure compression que Deflate, surtout pour les textes, mais plus lente."},
        {"Sehr gute Kompression bei hohem Zeitaufwand. Ältere Programme können solche ZIP-Archive nicht öffnen.",
         "Very good compression at a high cost in time. Older programs cannot open such ZIP archives.",
         "Très bonne compression, mais lente. Les programmes anciens ne peuvent pas ouvrir ces archives ZIP."},
        {"Sehr gute Kompression für Texte und ähnliche Daten. Ältere Programme können solche ZIP-Archive nicht "
         "öffnen.",
         "Very good compression for texts and similar data. Older programs cannot open such ZIP archives.",
         "Très bonne compression pour les textes et données semblables. Les programmes anciens ne peuvent pas "
         "ouvrir ces archives ZIP."},
    }},
    .aEncryptionDescriptions{{
        {"Das Archiv wird nicht verschlüsselt.", "The archive is not encrypted.", "L'archive n'est pas chiffrée."},
        {"Verschlüsselung mit AES und einem 128-Bit-Schlüssel.", "Encryption with AES and a 128-bit key.",
         "Chiffrement AES avec une clé de 128 bits."},
        {"Verschlüsselung mit AES und einem 192-Bit-Schlüssel.", "Encryption with AES and a 192-bit key.",
         "Chiffrement AES avec une clé de 192 bits."},
        {"Verschlüsselung mit AES und einem 256-Bit-Schlüssel. Die sicherste Wahl.",
         "Encryption with AES and a 256-bit key. The safest choice.",
         "Chiffrement AES avec une clé de 256 bits. Le choix le plus sûr."},
        {"Die alte ZIP-Verschlüsselung. Von jedem Programm lesbar, aber leicht zu brechen.",
         "The old ZIP encryption. Readable by every program, but easy to break.",
         "L'ancien chiffrement ZIP. Lisible par tous les programmes, mais facile à casser."},
    }},
    .sZipCryptoName{"ZipCrypto", "ZipCrypto", "ZipCrypto"},
    .sFileTimes{"Dateizeiten", "File times", "Dates des fichiers"},
    .sCreateTime{"Zeit der Erstellung", "Creation time", "Date de création"},
    .sModifyTime{"Zeit der letzten Änderung", "Last modification time", "Date de dernière modification"},
    .sAccessTime{"Zeit des letzten Zugriffs", "Last access time", "Date de dernier accès"},
    .sHeader{"Header", "Header", "En-tête"},
    .sCompressHeader{"Dateiheader komprimieren", "Compress file header", "Compresser l'en-tête des fichiers"},
    .sEncryptHeader{"Dateiheader verschlüsseln", "Encrypt file header", "Chiffrer l'en-tête des fichiers"},
    .sPassword{"Archivpasswort:", "Archive password:", "Mot de passe de l'archive :"},
    .sRepeat{"Wiederholen:", "Repeat:", "Répéter :"},
    .sPasswordMismatch{"Passwörter nicht identisch", "Passwords do not match", "Les mots de passe ne correspondent pas"},
    .sPasswordUnreadable{"Das gespeicherte Passwort kann nicht gelesen werden (anderer Schlüssel). Es bleibt "
                         "gespeichert, bis Sie ein neues eingeben; bis dahin wird kein Archiv erstellt.",
                         "The stored password cannot be read (another key). It stays stored until you enter a new "
                         "one; until then no archive is made.",
                         "Le mot de passe enregistré ne peut pas être lu (autre clé). Il reste enregistré jusqu'à ce "
                         "que vous en saisissiez un nouveau ; d'ici là, aucune archive n'est créée."},
    .sPasswordNotAscii{"ZIP-Passwörter dürfen nur ASCII-Zeichen enthalten.",
                       "ZIP passwords may contain only ASCII characters.",
                       "Les mots de passe ZIP ne peuvent contenir que des caractères ASCII."},
    .sNameKind{"Archivename:", "Archive name:", "Nom de l'archive :"},
    .sFormat{"Format:", "Format:", "Format :"},
    .sExample{"Beispielausgabe:", "Example:", "Exemple :"},
    .sMaskHelpTitle{"Hinweis", "Note", "Remarque"},
    .sMaskHelp{"Eine eigene Eingabemaske kann folgende Platzhalter enthalten:\r\n"
               "%%yyyy%% Jahr, %%yy%% Jahr zweistellig, %%mm%% Monat, %%mmm%% Monatsname kurz, %%mmmm%% Monatsname,\r\n"
               "%%dd%% Tag, %%ddd%% Wochentag kurz, %%dddd%% Wochentag, %%hh%% Stunde, %%nn%% Minute, %%ss%% Sekunde,\r\n"
               "%%date%% Datum, %%time%% Uhrzeit, %%computername%% Rechnername, %%username%% Benutzername",
               "A custom mask can contain the following placeholders:\r\n"
               "%%yyyy%% year, %%yy%% two-digit year, %%mm%% month, %%mmm%% short month name, %%mmmm%% month name,\r\n"
               "%%dd%% day, %%ddd%% short weekday, %%dddd%% weekday, %%hh%% hour, %%nn%% minute, %%ss%% second,\r\n"
               "%%date%% date, %%time%% time, %%computername%% computer name, %%username%% user name",
               "Un masque personnalisé peut contenir les caractères génériques suivants :\r\n"
               "%%yyyy%% année, %%yy%% année sur deux chiffres, %%mm%% mois, %%mmm%% nom du mois court, %%mmmm%% nom du "
               "mois,\r\n%%dd%% jour, %%ddd%% jour de la semaine court, %%dddd%% jour de la semaine, %%hh%% heure, "
               "%%nn%% minute, %%ss%% seconde,\r\n%%date%% date, %%time%% heure, %%computername%% nom de l'ordinateur, "
               "%%username%% nom d'utilisateur"},
};

// Messages about the outcome of writing the profiles. sSaveError, sNotRecovered and sNameExists
// end with a colon and expect the profile name or the path of the safety copy after them.
// sAllRecovered and sNotRecovered exclude each other. sNoSafetyCopy promises that nothing was
// changed, so it fits just a failure that happens before the first write.
constexpr TProfileStoreMessageTexts kStoreTexts{
    .sSaveError{"Es ist ein Fehler beim Speichern des folgenden Profils aufgetreten:",
                "An error occurred while saving the following profile:",
                "Une erreur s'est produite lors de l'enregistrement du profil suivant :"},
    .sAllRecovered{"Alle Profile wurden wiederhergestellt!", "All profiles have been recovered!",
                   "Tous les profils ont été restaurés !"},
    .sNotRecovered{"Die Profile konnten nicht wiederhergestellt werden. Die Sicherungskopie liegt hier:",
                   "The profiles could not be recovered. The safety copy is here:",
                   "Les profils n'ont pas pu être restaurés. La copie de sécurité se trouve ici :"},
    .sNameEmpty{"Der Profilname ist leer oder besteht nur aus unzulässigen Zeichen.",
                "The profile name is empty or consists only of characters that are not allowed.",
                "Le nom du profil est vide ou ne contient que des caractères non autorisés."},
    .sNameExists{"Es gibt bereits ein Profil mit diesem Namen:", "A profile with this name exists already:",
                 "Un profil portant ce nom existe déjà :"},
    .sPasswordInvalid{"Das Archivpasswort kann nicht gespeichert werden.", "The archive password cannot be stored.",
                      "Le mot de passe de l'archive ne peut pas être enregistré."},
    .sNoSafetyCopy{"Die Sicherungskopie der Profile konnte nicht angelegt werden. Es wurde nichts geändert.",
                   "The safety copy of the profiles could not be made. Nothing was changed.",
                   "La copie de sécurité des profils n'a pas pu être créée. Rien n'a été modifié."},
};

}  // namespace

// This and the four accessors below return references to constants that exist for the whole run,
// so callers may keep the reference and need no lock. The tables are filled at compile time, which
// makes them usable even while other static objects are being set up. They stay private to this
// source file, so a text is changed here without touching its readers.
const TProfileEditTexts& profileEditTexts() { return kEditTexts; }
const TAdvancedSettingsTexts& advancedSettingsTexts() { return kAdvancedTexts; }
const TDataSelectionTexts& dataSelectionTexts() { return kDataSelectionTexts; }
const TArchiveOptionsTexts& archiveOptionsTexts() { return kArchiveTexts; }
const TProfileStoreMessageTexts& profileStoreMessageTexts() { return kStoreTexts; }

}  // namespace vorsa
