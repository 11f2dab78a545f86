/*
 * Supplies the wording of the options dialog in German, English and French. All of it sits in one
 * constant table that is built at compile time, and a single accessor hands out a reference to
 * that table. No language is chosen here: a caller gets the three wordings of an entry together
 * and has to pick one itself. Nothing is formatted here either, so the "%s" marks and the halves
 * of split sentences reach the caller as they stand and are completed there. The table has no
 * mutable state, so the accessor needs no set-up call before it and calls can come in any order.
 */
#include "shell/uOptionsTexts.h"

namespace vorsa {

namespace {
// Each entry lists German, English, French in that order; swapping two strings still compiles but
// shows the wrong language. Adjacent literals join into one string, so a comma lost between
// languages merges two of them. Designated initialisers must follow the member order of
// TOptionsTexts. aPages follows TOptionsPage: opNotification is 4 and index 4 holds
// "Notification". Before/After pairs enclose a control and carry their own spaces: wait index 4
// means 5 minutes, giving "After the program starts, wait 5 minute(s) before profiles are run".
// Keep each "%s" in all three languages, since the page name or field caption goes there.
constexpr TOptionsTexts kTexts{
    .sCaption{"Optionen", "Options", "Options"},
    .aPages{{
        {"Allgemein", "General", "Général"},
        {"Programmoptionen", "Program options", "Options du programme"},
        {"Performance", "Performance", "Performances"},
        {"Dateiverarbeitung", "File processing", "Traitement des fichiers"},
        {"Benachrichtigung", "Notification", "Notification"},
        {"Update", "Update", "Mise à jour"},
        {"Nutzerstatistiken", "Usage statistics", "Statistiques d'utilisation"},
    }},
    .sResetAll{"Alle Einstellungen auf Standard zurücksetzen", "Reset all settings to default",
               "Rétablir tous les paramètres par défaut"},
    .sResetPage{"\"%s\"-Einstellungen auf Standard zurücksetzen", "Reset \"%s\" settings to default",
                "Rétablir les paramètres \"%s\" par défaut"},
    .sLanguage{"Sprache", "Language", "Langue"},
    .sKeepLogsBefore{"Bewahre Logdateien ", "Keep log files for ", "Conserver les fichiers journaux pendant "},
    .sKeepLogsAfter{" Tage auf (0 = immer)", " days (0 = always)", " jours (0 = toujours)"},
    .sLogging{"Protokollierung", "Logging", "Journalisation"},
    .aLoggingKinds{{
        {"Nur Fehler und Zusammenfassungen protokollieren", "Log only errors and summaries",
         "Journaliser uniquement les erreurs et les résumés"},
        {"Alles protokollieren", "Log everything", "Tout journaliser"},
        {"Nichts protokollieren", "Log nothing", "Ne rien journaliser"},
    }},
    .sDeleteAllLogs{"Alle Logs löschen", "Delete all logs", "Supprimer tous les journaux"},
    .sIgnoredDrives{"Zu ignorierende Datenträger", "Drives to ignore", "Supports à ignorer"},
    .sDeleteCheckedDrives{"Markierte Einträge löschen", "Delete checked entries", "Supprimer les entrées cochées"},
    .sShowNewDrives{"Meldungen für neue Datenträger anzeigen", "Show messages for new drives",
                    "Afficher les messages pour les nouveaux supports"},
    .sStartWithSystem{"Dieses Programm beim Anmelden starten", "Start this program when I log in",
                      "Démarrer ce programme à l'ouverture de session"},
    .sWaitBefore{"Nach Programmstart ", "After the program starts, wait ", "Après le démarrage du programme, attendre "},
    .sWaitAfter{" Minute(n) warten, bevor Profile ausgeführt werden", " minute(s) before profiles are run",
                " minute(s) avant d'exécuter des profils"},
    .sStartMinimised{"Minimiert starten", "Start minimised", "Démarrer réduit"},
    .sHideSysIcon{"Programmsymbol im Systemmenü verstecken", "Hide the program icon in the system tray",
                  "Masquer l'icône du programme dans la zone de notification"},
    .sMinimizeToTrayOnClose{"Beim Schließen in den Systembereich minimieren", "Minimise to the system tray on close",
                            "Réduire dans la zone de notification à la fermeture"},
    .sConfirmExit{"Das Schließen des Programms bestätigen", "Confirm closing the program",
                  "Confirmer la fermeture du programme"},
    .sShowSplash{"Splashscreen beim Start zeigen", "Show the splash screen at start",
                 "Afficher l'écran de démarrage"},
    .sCountdownBefore{"Schließe Benachrichtigungen automatisch nach ", "Close notifications automatically after ",
                      "Fermer les notifications automatiquement après "},
    .sCountdownAfter{" Sekunden", " seconds", " secondes"},
    .sLowMemoryWarning{"\"Wenig Arbeitsspeicher\"-Warnung anzeigen wenn notwendig",
                       "Show the \"low memory\" warning when necessary",
                       "Afficher l'avertissement \"mémoire faible\" si nécessaire"},
    .sResetDialogsNote{"Alle Meldungen werden wieder angezeigt.", "All messages are shown again.",
                       "Tous les messages sont de nouveau affichés."},
    .sPriority{"Priorität der Verarbeitung", "Processing priority", "Priorité du traitement"},
    .sPriorityNeedsRights{"Eine höhere als die normale Priorität braucht Administratorrechte; ohne sie läuft die "
                          "Verarbeitung mit normaler Priorität.",
                          "A priority above normal needs administrator rights; without them processing runs at "
                          "normal priority.",
                          "Une priorité supérieure à la normale exige les droits d'administrateur ; sans eux, le "
                          "traitement s'exécute en priorité normale."},
    .sUseMultithreading{"Multithreading nutzen", "Use multithreading", "Utiliser le multithreading"},
    .sMaxThreads{"Max. Anzahl Threads", "Max. number of threads", "Nombre max. de threads"},
    .sMinVolumeBefore{"Nutze Multithreading ab ", "Use multithreading from ", "Utiliser le multithreading à partir de "},
    .sMinVolumeAfter{" MB Verarbeitungsvolumen", " MB of data to process", " Mo de données à traiter"},
    .sAdvancedMultithreading{"Erweitertes Multithreading", "Advanced multithreading", "Multithreading avancé"},
    .sSingleProcessorNote{"<b><font color=\"red\">Hinweis:</font></b>  Multithreading steht nur für "
                          "Mehrkernprozessoren zur Verfügung!",
                          "<b><font color=\"red\">Note:</font></b>  Multithreading is only available for multi-core "
                          "processors!",
                          "<b><font color=\"red\">Remarque :</font></b>  Le multithreading n'est disponible que pour "
                          "les processeurs multicœurs !"},
    .sMoveToBin{"Gelöschte Dateien in den Papierkorb verschieben", "Move deleted files to the trash",
                "Déplacer les fichiers supprimés dans la corbeille"},
    .sBalloonHints{"Zeige Sprechblasen im Traybereich, wenn Fehler auftreten",
                   "Show balloon tips in the tray area when errors occur",
                   "Afficher des bulles dans la zone de notification en cas d'erreur"},
    .sAnimatedTrayIcon{"Zeige während der Verarbeitung ein animiertes Programmicon im Systemtray-Bereich",
                       "Show an animated program icon in the system tray while processing",
                       "Afficher une icône animée dans la zone de notification pendant le traitement"},
    .sShowProgress{"Fortschritt anzeigen", "Show progress", "Afficher la progression"},
    .aProgressKinds{{
        {"Zeige den Fortschritt nur im Hauptfenster an", "Show the progress in the main window only",
         "Afficher la progression uniquement dans la fenêtre principale"},
        {"Zeige den Fortschritt in einem Dialog mit weiteren, detaillierten Informationen an",
         "Show the progress in a dialog with further, detailed information",
         "Afficher la progression dans une fenêtre avec des informations détaillées"},
        {"Zeige den Fortschritt im System-Tray an, wenn die Anwendung minimiert wird",
         "Show the progress in the system tray when the application is minimised",
         "Afficher la progression dans la zone de notification quand l'application est réduite"},
    }},
    .sMailEnabled{"E-Mail-Benachrichtigung aktivieren", "Enable E-Mail notification",
                  "Activer la notification par e-mail"},
    .sMailRecipient{"Nachdem ein Profil ausgeführt wurde, sende eine eMail an folgende Adresse:",
                    "After a profile has been run, send an E-Mail to the following address:",
                    "Après l'exécution d'un profil, envoyer un e-mail à l'adresse suivante :"},
    .sLoginRequired{"Login erforderlich", "Login required", "Authentification requise"},
    .sSmtpServer{"SMTP-Server:", "SMTP server:", "Serveur SMTP :"},
    .sPort{"Port:", "Port:", "Port :"},
    .sUserName{"Benutzername:", "User name:", "Nom d'utilisateur :"},
    .sPassword{"Passwort:", "Password:", "Mot de passe :"},
    .sUseSsl{"SSL-Verbindung", "SSL connection", "Connexion SSL"},
    .aTlsModes{{
        {"Kein TLS-Support", "No TLS support", "Pas de prise en charge TLS"},
        {"TLS-Support implizit", "Implicit TLS support", "Prise en charge TLS implicite"},
        {"TLS erforderlich", "TLS required", "TLS requis"},
        {"TLS-Support expliziter", "Explicit TLS support", "Prise en charge TLS explicite"},
    }},
    .sOnlyOnErrors{"Sende nur bei Fehlern eine E-Mail", "Send an E-Mail only when errors occur",
                   "N'envoyer un e-mail qu'en cas d'erreur"},
    .sSendTestMail{"Test-Email senden", "Send test E-Mail", "Envoyer un mail de test"},
    .sTestMailRunning{"Testemail wird gesendet ... ", "Sending test E-Mail ... ", "Envoi du mail de test ... "},
    .sNotLatin1{"Das Feld \"%s\" enthält Zeichen, die nicht gespeichert werden können (nur westeuropäische "
                "Zeichen sind möglich).",
                "The field \"%s\" contains characters that cannot be stored (only Western European characters are "
                "possible).",
                "Le champ \"%s\" contient des caractères qui ne peuvent pas être enregistrés (seuls les caractères "
                "d'Europe occidentale sont possibles)."},
    .sAutoUpdate{"Auto-Update-Funktion aktivieren", "Enable automatic updates",
                 "Activer la mise à jour automatique"},
    .sConfirmUpdate{"Installation der Updates bestätigen", "Confirm the installation of updates",
                    "Confirmer l'installation des mises à jour"},
    .sUpdateEveryBefore{"Suche alle ", "Check for updates every ", "Rechercher des mises à jour tous les "},
    .sUpdateEveryAfter{" Tag(e) automatisch nach Updates", " day(s) automatically", " jour(s) automatiquement"},
    .sSilentUpdate{"Silent Update", "Silent update", "Mise à jour silencieuse"},
    .aArchitectures{{
        {"32-Bit-Architektur", "32-bit architecture", "Architecture 32 bits"},
        {"64-Bit-Architektur", "64-bit architecture", "Architecture 64 bits"},
    }},
    .sUsageLoading{"Daten werden geladen. Einen Augenblick bitte ...", "Loading data. One moment please ...",
                   "Chargement des données. Un instant s'il vous plaît ..."},
    .sUsageRefresh{"Aktualisieren", "Refresh", "Actualiser"},
    .sUsageConsent{"Hiermit bestätige ich, dass ich mit dem Versenden anonymisierter Nutzerdaten an den "
                   "Entwickler einverstanden bin.",
                   "I hereby confirm that I agree to anonymised usage data being sent to the developer.",
                   "Je confirme par la présente que j'accepte l'envoi de données d'utilisation anonymisées au "
                   "développeur."},
    .sUsageProperty{"Eigenschaft", "Property", "Propriété"},
    .sUsageValue{"Wert", "Value", "Valeur"},
    .sChangesAfterRun{"Warnung!\r\n\r\nEs wird momentan ein Profil ausgeführt.\r\nDie Änderungen werden "
                      "übernommen, sobald dieser Profildurchlauf beendet wurde.",
                      "Warning!\r\n\r\nA profile is being run at the moment.\r\nThe changes will take effect as soon "
                      "as this profile run has finished.",
                      "Avertissement !\r\n\r\nUn profil est en cours d'exécution.\r\nLes modifications seront prises "
                      "en compte dès que cette exécution sera terminée."},
    .sCannotSave{"Die Einstellungen konnten nicht gespeichert werden:", "The settings could not be saved:",
                 "Les paramètres n'ont pas pu être enregistrés :"},
};
}  // namespace

// The only way to the table from outside, because the unnamed namespace gives kTexts internal
// linkage. The reference points to an object with static storage duration, so callers may keep it,
// or pointers to single entries, for the whole run without copying or freeing anything. As the
// table is constant-initialised, the call also works from the initialisers of globals in other
// translation units, whatever their order. Switching the language does not alter what is returned;
// captions already on screen change only when the caller picks the strings again for the new
// language.
const TOptionsTexts& optionsTexts() { return kTexts; }

}  // namespace vorsa
