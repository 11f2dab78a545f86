/*
 * Keeps the program's shared texts as constant tables, one per subject, with the German, English
 * and French version of a text side by side. The accessors return a whole table without choosing a
 * language; that happens when a caller passes an entry to tx or txIn. txAt and txList do this step
 * for lists, one by index and the other as a whole. The tables are built at compile time and never
 * change, so they need no set-up call and can be read from several threads at once.
 */
#include "text/lang_tables.h"

namespace vorsa {

namespace {

// Some entries are fragments whose spaces matter. sCannotRunBecause ends in a space so that a
// reason can follow directly, and sNeedsAdminRights has one at both ends because it stands between
// a name and a further sentence. The sRefused texts are complete sentences instead, as the word
// order after "da", "because" and "car" differs. Of these only sRefusedExcludedDay has a "%s", for
// the excluded day. sProfileMissingLog ends in a colon because the profile is named after it,
// while sProfileMissingBalloon says "this profile" and closes with a full stop.
constexpr TBalloonHints kBalloonHints{
    .sNoteTitle{"Hinweis", "Note", "Remarque"},
    .sErrorTitle{"Fehler", "Error", "Erreur"},
    .sCannotRunBecause{"Das Profil kann nicht ausgeführt werden, da ", "The profile cannot be run because ",
                       "Le profil ne peut pas être exécuté car "},
    .sRefusedIdentical{"Das Profil kann nicht ausgeführt werden, da Quell- und Zielverzeichnis identisch sind.",
                       "The profile cannot be run because the source and destination folders are identical.",
                       "Le profil ne peut pas être exécuté car les dossiers source et destination sont identiques."},
    .sRefused7zMissing{"Das Profil kann nicht ausgeführt werden, da das Programm 7z nicht gefunden werden konnte.",
                       "The profile cannot be run because the program 7z could not be found.",
                       "Le profil ne peut pas être exécuté car le programme 7z est introuvable."},
    .sRefused7zOutdated{"Das Profil kann nicht ausgeführt werden, da das Programm 7z veraltet ist.",
                        "The profile cannot be run because the program 7z is outdated.",
                        "Le profil ne peut pas être exécuté car le programme 7z est obsolète."},
    .sRefusedNotWritable{"Das Profil kann nicht ausgeführt werden, da nicht ins Quell- oder Zielverzeichnis "
                         "geschrieben werden kann.",
                         "The profile cannot be run because the source or destination folder cannot be written to.",
                         "Le profil ne peut pas être exécuté car il est impossible d'écrire dans le dossier source "
                         "ou destination."},
    .sRefusedExcludedDay{"Das Profil kann nicht ausgeführt werden, da die Ausführung für %s ausgeschlossen wurde.",
                         "The profile cannot be run because running on %s has been excluded.",
                         "Le profil ne peut pas être exécuté car l'exécution le %s a été exclue."},
    .sRefusedSourceVolume{"Das Profil kann nicht ausgeführt werden, da der Name des Quelldatenträgers nicht mit dem "
                          "in den Profileinstellungen übereinstimmt.",
                          "The profile cannot be run because the name of the source volume does not match the one "
                          "in the profile settings.",
                          "Le profil ne peut pas être exécuté car le nom du volume source ne correspond pas à celui "
                          "des paramètres du profil."},
    .sRefusedDestVolume{"Das Profil kann nicht ausgeführt werden, da der Name des Zieldatenträgers nicht mit dem "
                        "in den Profileinstellungen übereinstimmt.",
                        "The profile cannot be run because the name of the destination volume does not match the "
                        "one in the profile settings.",
                        "Le profil ne peut pas être exécuté car le nom du volume de destination ne correspond pas à "
                        "celui des paramètres du profil."},
    .sRefusedBackupFolder{"Das Profil kann nicht ausgeführt werden, da das Backupverzeichnis das Quell- oder "
                          "Zielverzeichnis enthält. Daten im Backupverzeichnis werden nie verarbeitet.",
                          "The profile cannot be run because the backup folder contains the source or destination "
                          "folder. Data in the backup folder is never processed.",
                          "Le profil ne peut pas être exécuté car le dossier de sauvegarde contient le dossier source "
                          "ou de destination. Les données du dossier de sauvegarde ne sont jamais traitées."},
    .sRefusedUnknown{"Das Profil kann aufgrund eines unbekannten Fehlers nicht ausgeführt werden.",
                     "The profile cannot be run because of an unknown error.",
                     "Le profil ne peut pas être exécuté en raison d'une erreur inconnue."},
    .sProfileMissingLog{"Das folgende Profil existiert nicht bzw. wurde umbenannt und kann daher nicht ausgeführt "
                        "werden. Dieses Profil wurde nun aus der Profilliste entfernt:",
                        "The following profile does not exist or has been renamed and therefore cannot be run. "
                        "This profile has now been removed from the profile list:",
                        "Le profil suivant n'existe pas ou a été renommé et ne peut donc pas être exécuté. Ce profil "
                        "a maintenant été retiré de la liste des profils :"},
    .sProfileMissingBalloon{"Dieses Profil existiert nicht bzw. wurde umbenannt und kann daher nicht ausgeführt "
                            "werden. Dieses Profil wurde nun aus der Profilliste entfernt.",
                            "This profile does not exist or has been renamed and therefore cannot be run. This "
                            "profile has now been removed from the profile list.",
                            "Ce profil n'existe pas ou a été renommé et ne peut donc pas être exécuté. Ce profil a "
                            "maintenant été retiré de la liste des profils."},
    .sIdenticalFolders{"Das Quell- und das Zielverzeichnis dieses Profils sind identisch.",
                       "The source and destination folders of this profile are identical.",
                       "Les dossiers source et destination de ce profil sont identiques."},
    .sPleaseCorrectPath{"Bitte korrigieren Sie den fehlerhaften Pfad in den Eigenschaften des Profils.",
                        "Please correct the faulty path in the properties of the profile.",
                        "Veuillez corriger le chemin erroné dans les propriétés du profil."},
    .sBadFolderReference{"Dieses Profil weist einen fehlerhaften Verweis zum Quell- oder Zielverzeichnis auf.",
                         "This profile has a faulty reference to the source or destination folder.",
                         "Ce profil comporte une référence erronée au dossier source ou destination."},
    .sNeedsAdminRights{" benötigt zum Ausführen dieses Profils Administratorrechte. ",
                       " needs administrator rights to run this profile. ",
                       " a besoin des droits d'administrateur pour exécuter ce profil. "},
    .sNoDataProcessed{"Das Profil wurde ausgeführt aber es wurden keine Daten verarbeitet.",
                      "The profile was run but no data was processed.",
                      "Le profil a été exécuté mais aucune donnée n'a été traitée."},
};

// Texts that speak of "the following" profile or group carry no placeholder, so the name has to be
// added by whoever shows them. sTooManyFiles takes its number through "%s", which means it goes in
// as text and can be grouped beforehand, as formatCount does: 1234567 gives "1.234.567" in German.
// The bar in sNewGroupPrompt splits the sentence at the same point in all three languages, between
// "maximum" and "characters". Line breaks are CR LF throughout this table, and a new translation
// should keep to that.
constexpr TMessageDialogs kMessageDialogs{
    .sWarningTitle{"Warnung", "Warning", "Avertissement"},
    .sErrorTitle{"Fehler", "Error", "Erreur"},
    .sInformationTitle{"Information", "Information", "Information"},
    .sConfirmationTitle{"Bestätigung", "Confirmation", "Confirmation"},
    .sDontShowAgain{"Diese Meldung nicht mehr anzeigen", "Do not show this message again",
                    "Ne plus afficher ce message"},
    .sProfileSaveFailed{"Es ist ein Fehler beim Speichern des folgenden Profils aufgetreten:",
                        "An error occurred while saving the following profile:",
                        "Une erreur s'est produite lors de l'enregistrement du profil suivant :"},
    .sProfilesRecovered{"Alle Profile wurden wiederhergestellt!", "All profiles have been recovered!",
                        "Tous les profils ont été restaurés !"},
    .sNewGroupTitle{"Neue Profilgruppe", "New profile group", "Nouveau groupe de profils"},
    .sNewGroupPrompt{"Bitte geben Sie einen Namen für die Profilgruppe ein (maximal  |  Zeichen):",
                     "Please enter a name for the profile group (maximum  |  characters):",
                     "Veuillez saisir un nom pour le groupe de profils (maximum  |  caractères) :"},
    .sDeleteGroupQuestion{"Möchten Sie die folgende Profilgruppe wirklich löschen?",
                          "Do you really want to delete the following profile group?",
                          "Voulez-vous vraiment supprimer le groupe de profils suivant ?"},
    .sDeleteGroupNote{"Alle Profile, welche dieser Gruppe angehören,\r\nwerden wieder der vordefinierten Gruppe zugeordnet.",
                      "All profiles that belong to this group\r\nwill be assigned to the predefined group again.",
                      "Tous les profils qui appartiennent à ce groupe\r\nseront de nouveau attribués au groupe prédéfini."},
    .sLanguageChangeDuringRun{
        "Warnung!\r\n\r\nEs wird momentan ein Profil ausgeführt.\r\nDie Sprache wird geändert, sobald dieser "
        "Profildurchlauf beendet wurde.",
        "Warning!\r\n\r\nA profile is running at the moment.\r\nThe language will be changed as soon as this "
        "profile run has finished.",
        "Avertissement !\r\n\r\nUn profil est en cours d'exécution.\r\nLa langue sera changée dès que "
        "l'exécution de ce profil sera terminée."},
    .sReallyRunProfile{"Möchten Sie das folgende Profil wirklich ausführen?",
                       "Do you really want to run the following profile?",
                       "Voulez-vous vraiment exécuter le profil suivant ?"},
    .sTooManyFiles{"Warnung!\r\n\r\nEs wurden mehr als %s Dateien gefunden, welche aufgelistet \r\nwerden müssen. "
                   "Dies kann ggf. einige Minuten in Anspruch nehmen.\r\n\r\nWollen Sie die grafische Auflistung "
                   "der Dateien (Profilvorschau)\r\ndennoch anzeigen?",
                   "Warning!\r\n\r\nMore than %s files were found that have to be listed. \r\nThis may take a "
                   "few minutes.\r\n\r\nDo you still want to show the graphical list of the files (profile "
                   "preview)\r\nanyway?",
                   "Avertissement !\r\n\r\nPlus de %s fichiers à afficher ont été trouvés. \r\nCela peut prendre "
                   "quelques minutes.\r\n\r\nVoulez-vous quand même afficher la liste graphique des fichiers "
                   "(aperçu du profil)\r\n?"},
};

// The "to all" answers are texts of their own and not put together from sYes and sNo, because the
// added words differ by language: "für alle", "to all", "pour tout". Changing the word for Yes
// therefore means changing two entries.
constexpr TMessageDialogsButtons kMessageDialogsButtons{
    .sYes{"Ja", "Yes", "Oui"},
    .sNo{"Nein", "No", "Non"},
    .sYesToAll{"Ja für alle", "Yes to all", "Oui pour tout"},
    .sNoToAll{"Nein für alle", "No to all", "Non pour tout"},
    .sCancel{"Abbrechen", "Cancel", "Annuler"},
};

// Here the kinds of drive are named fields, not a list, so their order carries no meaning for a
// caller and there is no index to keep in step with an enum.
constexpr TDriveTypes kDriveTypes{
    .sUnknown{"Unbekannt", "Unknown", "Inconnu"},
    .sRemovable{"Wechseldatenträger", "Removable drive", "Disque amovible"},
    .sFixed{"Lokaler Datenträger", "Local disk", "Disque local"},
    .sNetwork{"Netzlaufwerk", "Network drive", "Lecteur réseau"},
    .sCdRom{"CD-ROM-Laufwerk", "CD-ROM drive", "Lecteur de CD-ROM"},
    .sRamDisk{"RAM-Disk", "RAM disk", "Disque RAM"},
};

// A "%s" can stand at the start, in the middle or at the end of a sentence, which is why these are
// whole sentences with a gap and not pieces to join. The planned steps with two gaps keep the same
// left and right side in every language: with the values a and b, sPlannedCopy gives "Planned:
// copy a => b" and sPlannedCopyBack gives "Planned: copy back a <= b". Only the arrow turns round,
// so the values must not be swapped in a translation. sCopyNameNumbered has "%d" and not "%s" for
// its number.
constexpr TGeneralStrings kGeneralStrings{
    .sCopyName{"(Kopie)", "(copy)", "(copie)"},
    .sCopyNameNumbered{"(Kopie %d)", "(copy %d)", "(copie %d)"},
    .sWizardCaption{"Ein Profil erstellen oder bearbeiten", "Create or edit a profile", "Créer ou modifier un profil"},
    .sBack{"Zurück", "Back", "Précédent"},
    .sNext{"Weiter", "Next", "Suivant"},
    .sSave{"Speichern", "Save", "Enregistrer"},
    .sClose{"Schließen", "Close", "Fermer"},
    .sFileCopied{"Datei kopiert", "File copied", "Fichier copié"},
    .sFileNotCopied{"Datei konnte nicht kopiert werden", "File could not be copied",
                    "Le fichier n'a pas pu être copié"},
    .sProfile{"Profil", "Profile", "Profil"},
    .sProfiles{"Profile", "Profiles", "Profils"},
    .sAnd{"und", "and", "et"},
    .sRunning{"%s wird ausgeführt", "%s running", "%s en cours d'exécution"},
    .sConnectingDrive{"%s: verbinde mit Datenträger ...", "%s: connecting to drive ...",
                      "%s : connexion au support ..."},
    .sPreparing{"%s wird vorbereitet ...", "%s is being prepared ...", "%s est en préparation ..."},
    .sPreparingFileList{"Dateiliste für %s wird vorbereitet ...", "File list for %s is being prepared ...",
                        "La liste des fichiers de %s est en préparation ..."},
    .sSortingFileList{"Dateiliste für %s wird sortiert ...", "File list for %s is being sorted ...",
                      "La liste des fichiers de %s est en cours de tri ..."},
    .sPreviewOf{"Vorschau von", "Preview of", "Aperçu de"},
    .sOperationCancelled{"Vorgang abgebrochen", "Operation cancelled", "Opération annulée"},
    .sPlannedCopy{"Geplant: kopieren %s => %s", "Planned: copy %s => %s", "Prévu : copier %s => %s"},
    .sPlannedMove{"Geplant: verschieben %s => %s", "Planned: move %s => %s", "Prévu : déplacer %s => %s"},
    .sPlannedDelete{"Geplant: löschen %s", "Planned: delete %s", "Prévu : supprimer %s"},
    .sPlannedCopyBack{"Geplant: zurückkopieren %s <= %s", "Planned: copy back %s <= %s",
                      "Prévu : recopier %s <= %s"},
    .sProgramNotFound{"Programm wurde nicht gefunden: %s", "Program not found: %s", "Programme introuvable : %s"},
    .sProgramNotStarted{"Programm konnte nicht gestartet werden: %s", "Program could not be started: %s",
                        "Le programme n'a pas pu être démarré : %s"},
};

// Entries in small letters, such as "is up to date" or "recommended", are parts of a line and do
// not stand as a sentence. The program's name has to come before sIsUpToDate, and the text has no
// leading space, so the caller must supply one. The French participles are in the masculine
// singular and would not agree with a feminine or plural noun put before them.
constexpr TUpdaterStrings kUpdaterStrings{
    .sSearching{"Suche nach Updates ...", "Searching for updates ...", "Recherche de mises à jour ..."},
    .sConnecting{"Verbinde zu Server", "Connecting to server", "Connexion au serveur"},
    .sDownloading{"Datei wird heruntergeladen", "Downloading file", "Téléchargement du fichier"},
    .sIsUpToDate{"ist aktuell", "is up to date", "est à jour"},
    .sServerNotFound{"Updateserver konnte nicht gefunden werden", "The update server could not be found",
                     "Le serveur de mises à jour est introuvable"},
    .sKindMainProgram{"Hauptprogramm", "Main program", "Programme principal"},
    .sKindAddOn{"Zusatzupdate", "Add-on update", "Mise à jour complémentaire"},
    .sKindSecurity{"Sicherheitsupdate", "Security update", "Mise à jour de sécurité"},
    .sRatingImportant{"wichtig", "important", "important"},
    .sRatingRecommended{"empfohlen", "recommended", "recommandé"},
    .sStateMissing{"fehlt", "missing", "manquant"},
    .sStateModified{"modifiziert", "modified", "modifié"},
};

// The labels carry their own colon, with the space before it that French wants, so code that shows
// them should not add one. sRemaining has neither colon nor capital because it follows a value,
// whereas sFewSecondsLeft is complete by itself and needs no number.
constexpr TDetailedProgressStrings kDetailedProgressStrings{
    .sCurrentItem{"Aktuelles Element:", "Current item:", "Élément actuel :"},
    .sFrom{"Von:", "From:", "De :"},
    .sTo{"Nach:", "To:", "Vers :"},
    .sTimeLeft{"Restdauer:", "Time left:", "Temps restant :"},
    .sItemsLeft{"Elemente verbleibend:", "Items left:", "Éléments restants :"},
    .sSpeed{"Geschwindigkeit:", "Speed:", "Vitesse :"},
    .sElapsed{"Verstrichene Zeit:", "Elapsed time:", "Temps écoulé :"},
    .sRemaining{"verbleibend", "remaining", "restant"},
    .sFewSecondsLeft{"Wenige Sekunden verbleibend", "A few seconds remaining", "Quelques secondes restantes"},
};

// Singular and plural are separate full phrases. German and French change the noun, and French the
// article too ("le profil", "les profils"), so adding an ending to the singular would not work.
constexpr TMenuStrings kMenuStrings{
    .sRunProfile{"Profil ausführen", "Run profile", "Exécuter le profil"},
    .sRunProfiles{"Profile ausführen", "Run profiles", "Exécuter les profils"},
    .sDeleteProfile{"Profil löschen", "Delete profile", "Supprimer le profil"},
    .sDeleteProfiles{"Profile löschen", "Delete profiles", "Supprimer les profils"},
};

// The position in a list is its meaning: callers index with a number or an enum value, so entries
// must not be sorted or inserted in the middle. Name and subtitle lists run in parallel, eight
// copy modes and four profile priorities each; entry 6 of both copy mode lists is "Synchronize".
// The lists have a fixed size, so one entry too many does not compile, but one too few does and
// leaves an empty text at the end. aBoolWords has No at 0 and Yes at 1, so a bool can serve as the
// index.
constexpr TLanguage kLanguage{
    .aLanguageNames{{
        {"Deutsch", "German", "Allemand"},
        {"Englisch", "English", "Anglais"},
        {"Fanzösisch", "French", "Français"},
    }},
    .aIntervalModeNames{{
        {"Manuell", "Manually", "Manuelle"},
        {"Alle paar Minuten", "Every few minutes", "Toutes les quelques minutes"},
        {"Alle paar Stunden", "Every few hours", "Toutes les quelques heures"},
        {"Ein Mal pro Tag", "Once a day", "Une fois par jour"},
        {"Alle paar Tage", "Every few days", "Tous les quelques jours"},
        {"Wenn Dateien sich ändern", "When data changes", "Quand les fichiers changent"},
    }},
    .aCopyModeNames{{
        {"Einfache Kopie", "Simple copy", "Copie simple"},
        {"Exakte Kopie", "Exact copy", "Copie exacte"},
        {"Verschieben", "Move", "Déplacer"},
        {"Exakt verschieben", "Exact move", "Déplacement exact"},
        {"Komprimieren", "Compress", "Compresser"},
        {"Exakt komprimieren", "Exact compress", "Compression exacte"},
        {"Synchronisieren", "Synchronize", "Synchroniser"},
        {"Spiegelung", "Mirror copy", "Copie miroir"},
    }},
    .aCopyModeSubtitles{{
        {"Kopiert Quelldaten zum Zielverzeichnis", "Copies the source data to the destination folder",
         "Copie les données source vers le dossier de destination"},
        {"Kopiert Quelldaten zum Zielverzeichnis, löscht veraltete Daten",
         "Copies the source data to the destination folder, deletes outdated data",
         "Copie les données source vers le dossier de destination, supprime les données obsolètes"},
        {"Verschiebt die Quelldaten zum Zielverzeichnis", "Moves the source data to the destination folder",
         "Déplace les données source vers le dossier de destination"},
        {"Verschiebt Quelldaten zum Zielverzeichnis, löscht veraltete Daten",
         "Moves the source data to the destination folder, deletes outdated data",
         "Déplace les données source vers le dossier de destination, supprime les données obsolètes"},
        {"Komprimiert das Quellverzeichnis", "Compresses the source folder", "Compresse le dossier source"},
        {"Komprimiert das Quellverzeichnis, löscht veraltete Daten aus dem Zielverz.",
         "Compresses the source folder, deletes outdated data from the destination",
         "Compresse le dossier source, supprime les données obsolètes de la destination"},
        {"Quell- und Zielverzeichnis bekommen exakt den selben Inhalt",
         "Source and destination folder get exactly the same content",
         "Les dossiers source et destination reçoivent exactement le même contenu"},
        {"Quellverzeichnis wird gespiegelt (kein Datenvergleich)",
         "The source folder is mirrored (no data comparison)",
         "Le dossier source est mis en miroir (aucune comparaison des données)"},
    }},
    .aProfilePriorityNames{{
        {"Sehr niedrige Profilpriorität", "Very low profile priority", "Priorité de profil très basse"},
        {"Normale Profilpriorität", "Normal profile priority", "Priorité de profil normale"},
        {"Hohe Profilpriorität", "High profile priority", "Priorité de profil haute"},
        {"Sehr hohe Profilpriorität", "Very high profile priority", "Priorité de profil très haute"},
    }},
    .aProfilePrioritySubtitles{{
        {"Profil wird nur ausgeführt, wenn System nicht belastet wird",
         "The profile only runs when the system is not busy",
         "Le profil n'est exécuté que lorsque le système n'est pas sollicité"},
        {"Profil bekommt normale Rechenleistung", "The profile gets normal computing power",
         "Le profil reçoit une puissance de calcul normale"},
        {"Profil bekommt mehr Rechenleistung als normal", "The profile gets more computing power than normal",
         "Le profil reçoit plus de puissance de calcul que la normale"},
        {"Profil bekommt nahezu die meiste Rechenleistung", "The profile gets nearly the most computing power",
         "Le profil reçoit presque toute la puissance de calcul"},
    }},
    .aProcessPriorityNames{{
        {"Sehr niedrige Verarbeitungspriorität", "Very low processing priority",
         "Priorité de traitement très basse"},
        {"Normale Verarbeitungspriorität", "Normal processing priority", "Priorité de traitement normale"},
        {"Hohe Verarbeitungspriorität", "High processing priority", "Priorité de traitement haute"},
        {"Sehr hohe Verarbeitungspriorität", "Very high processing priority", "Priorité de traitement très haute"},
    }},
    .aEncryptionNames{{
        {"Keine Verschlüsselung", "No encryption", "Aucun chiffrement"},
        {"AES-128", "AES-128", "AES-128"},
        {"AES-192", "AES-192", "AES-192"},
        {"AES-256", "AES-256", "AES-256"},
    }},
    .aArchiveNameKinds{{
        {"Standard (Name des Quellverzeichnis)", "Standard (name of the source folder)",
         "Standard (nom du dossier source)"},
        {"Datum und Uhrzeit des Erstellungszeitpunktes", "Date and time of creation",
         "Date et heure de création"},
        {"Eigenes Format angeben", "Specify a custom format", "Indiquer un format personnalisé"},
    }},
    .aShowCommandNames{{
        {"normal", "normal", "normal"},
        {"minimiert", "minimized", "réduit"},
        {"maximiert", "maximized", "agrandi"},
    }},
    .aTimeUnits{{
        {"Tag", "day", "jour"},
        {"Tage", "days", "jours"},
        {"Stunde", "hour", "heure"},
        {"Stunden", "hours", "heures"},
        {"Minute", "minute", "minute"},
        {"Minuten", "minutes", "minutes"},
        {"Sekunde", "second", "seconde"},
        {"Sekunden", "seconds", "secondes"},
    }},
    // French counts in octets; the long prefixes end so that the short name
    // without its first letter completes them ("Kiloo" + "ctet").
    .aSizeUnitsShort{{
        {"Byte", "Byte", "Octet"},
        {"KB", "KB", "Ko"},
        {"MB", "MB", "Mo"},
        {"GB", "GB", "Go"},
        {"TB", "TB", "To"},
        {"PB", "PB", "Po"},
        {"EB", "EB", "Eo"},
        {"ZB", "ZB", "Zo"},
        {"YB", "YB", "Yo"},
    }},
    .aSizeUnitsLong{{
        {"B", "B", "O"},
        {"Kilob", "Kilob", "Kiloo"},
        {"Megab", "Megab", "Mégao"},
        {"Gigab", "Gigab", "Gigao"},
        {"Terab", "Terab", "Térao"},
        {"Petab", "Petab", "Pétao"},
        {"Exab", "Exab", "Exao"},
        {"Zettab", "Zettab", "Zettao"},
        {"Yottab", "Yottab", "Yottao"},
    }},
    .aShortDayNames{{
        {"So", "Sun", "dim"},
        {"Mo", "Mon", "lun"},
        {"Di", "Tue", "mar"},
        {"Mi", "Wed", "mer"},
        {"Do", "Thu", "jeu"},
        {"Fr", "Fri", "ven"},
        {"Sa", "Sat", "sam"},
    }},
    .aLongDayNames{{
        {"Sonntag", "Sunday", "dimanche"},
        {"Montag", "Monday", "lundi"},
        {"Dienstag", "Tuesday", "mardi"},
        {"Mittwoch", "Wednesday", "mercredi"},
        {"Donnerstag", "Thursday", "jeudi"},
        {"Freitag", "Friday", "vendredi"},
        {"Samstag", "Saturday", "samedi"},
    }},
    .aShortMonthNames{{
        {"Jan", "Jan", "janv."},
        {"Feb", "Feb", "févr."},
        {"Mär", "Mar", "mars"},
        {"Apr", "Apr", "avr."},
        {"Mai", "May", "mai"},
        {"Juni", "Jun", "juin"},
        {"Juli", "Jul", "juil."},
        {"Aug", "Aug", "août"},
        {"Sept", "Sep", "sept."},
        {"Okt", "Oct", "oct."},
        {"Nov", "Nov", "nov."},
        {"Dez", "Dec", "déc."},
    }},
    .aLongMonthNames{{
        {"Januar", "January", "janvier"},
        {"Februar", "February", "février"},
        {"März", "March", "mars"},
        {"April", "April", "avril"},
        {"Mai", "May", "mai"},
        {"Juni", "June", "juin"},
        {"Juli", "July", "juillet"},
        {"August", "August", "août"},
        {"September", "September", "septembre"},
        {"Oktober", "October", "octobre"},
        {"November", "November", "novembre"},
        {"Dezember", "December", "décembre"},
    }},
    .aBoolWords{{
        {"Nein", "No", "Non"},
        {"Ja", "Yes", "Oui"},
    }},
};

}  // namespace

// This and the accessors below return references to constants of this file. They remain valid
// until the program ends, so a caller may keep one. A string already made from an entry does not
// follow a later change of language and has to be fetched again.
const TBalloonHints& balloonHints() { return kBalloonHints; }
// The question builders of the tool windows take their titles from here: sConfirmationTitle for
// Yes and No questions, sInformationTitle for a failed print and sErrorTitle for a failed export.
const TMessageDialogs& messageDialogs() { return kMessageDialogs; }
const TMessageDialogsButtons& messageDialogsButtons() { return kMessageDialogsButtons; }
const TDriveTypes& driveTypes() { return kDriveTypes; }
// formatDuration takes sAnd from here to join its last two parts and adds the spaces on both sides
// itself, as in "3 Minuten und 5 Sekunden". The word must therefore stay without spaces, or the
// result would have them doubled.
const TGeneralStrings& generalStrings() { return kGeneralStrings; }
const TUpdaterStrings& updaterStrings() { return kUpdaterStrings; }
const TDetailedProgressStrings& detailedProgressStrings() { return kDetailedProgressStrings; }
const TMenuStrings& menuStrings() { return kMenuStrings; }
// The formatting functions rely on the order of these lists. Day names start with Sunday at 0, and
// month names are read at month minus 1, so March is entry 2. Time units come in pairs, singular
// first: 1 gives "1 Sekunde", while 0 takes the plural, "0 Sekunden". Size units are indexed by
// the power of 1024: 1572864 bytes give power 2 and so "1,50 MB", or "Megab" + "yte" in the long
// form. The power is limited by the length of the short list alone, so the long list must be just
// as long.
const TLanguage& languageStrings() { return kLanguage; }

// Gives one list entry in the current language, and an empty string for an index outside the list,
// so a caller can pass a stored or selected number without checking it first. With aBoolWords in
// English, 1 gives "Yes", while -1 and 2 both give an empty string. The caller cannot tell a bad
// index from an entry that is itself empty.
std::string txAt(std::span<const TText> list, int i) {
  // The negative test comes first, so the cast to size_t only sees values of 0 and above. An empty
  // list fails the second test for any index, which keeps the access below within bounds.
  if (i < 0 || size_t(i) >= list.size()) return {};
  return tx(list[size_t(i)]);
}

// Translates a whole list at once, for instance to fill a selection box. Entry i of the result
// belongs to entry i of the list, so a chosen position can be used directly as the index or enum
// value. The strings are the result's own copies: after a change of language the list has to be
// built again. An empty list gives an empty vector.
std::vector<std::string> txList(std::span<const TText> list) {
  // The language is read once and passed to txIn for each entry. Calling tx in the loop would ask
  // again every time, and a change of language in between could leave a list in two languages.
  const TLanguageList n = currentLanguage();
  std::vector<std::string> r;
  r.reserve(list.size());
  // Empty texts are added as well and not skipped, since leaving one out would shift all later
  // positions against the list.
  for (const TText& t : list) r.push_back(txIn(t, n));
  return r;
}

}  // namespace vorsa
