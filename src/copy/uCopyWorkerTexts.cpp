/*
 * Supplies the copy worker's messages from one constant table, reached through a single accessor.
 * The table keeps all three languages together, and callers such as runBackupPass pass a whole
 * entry on to the logging functions instead of choosing a language themselves. Nothing is written
 * after compilation, so worker threads can read it at the same time without a lock.
 */
#include "copy/uCopyWorkerTexts.h"

namespace vorsa {

namespace {

// The initialisers name their fields and must follow the order of declaration in
// TCopyWorkerStrings, or the code does not compile. A field left out still compiles and merely
// ends up without its texts, so a new field needs its entry here as well. Within an entry the
// order is German, English, French. Placeholders must agree in number, type and order across the
// three: sThreadStarted takes the thread number first and the number of actions second in each
// language. Entries without a placeholder, such as sFileNotBackedUp, are handed over with the path
// as a separate argument, so the path does not belong in the text.
constexpr TCopyWorkerStrings kStrings{
    .sUseMultithreading{"Nutze Multithreading", "Use multithreading", "Utilisation du multithreading"},
    .sThreadStarted{"Thread %d gestartet, verarbeiten von %d Datei(en) und Verzeichnis(se)",
                    "Thread %d started, processing %d file(s) and directory(ies)",
                    "Thread %d démarré, traitement de %d fichier(s) et répertoire(s)"},
    .sThreadFinished{"Thread %d beendet", "Thread %d finished", "Thread %d terminé"},
    .sThreadCancelled{"Thread %d unterbrochen", "Thread %d cancelled", "Thread %d interrompu"},
    .sDirCreated{"Verzeichnis erstellt", "Directory created", "Répertoire créé"},
    .sDirNotCreated{"Verzeichnis konnte nicht erstellt werden", "Could not create directory",
                    "Impossible de créer le répertoire"},
    .sDirDeleted{"Verzeichnis gelöscht", "Directory deleted", "Répertoire supprimé"},
    .sDirNotDeleted{"Verzeichnis konnte nicht gelöscht werden", "Could not delete directory",
                    "Impossible de supprimer le répertoire"},
    .sFileDeleted{"Datei gelöscht", "File deleted", "Fichier supprimé"},
    .sFileNotDeleted{"Datei konnte nicht gelöscht werden", "Could not delete file",
                     "Impossible de supprimer le fichier"},
    .sDirCopied{"Verzeichnis kopiert", "Directory copied", "Répertoire copié"},
    .sDirNotCopied{"Verzeichnis konnte nicht kopiert werden", "Could not copy directory",
                   "Impossible de copier le répertoire"},
    .sFileCopied{"Datei kopiert", "File copied", "Fichier copié"},
    .sFileNotCopied{"Datei konnte nicht kopiert werden", "Could not copy file", "Impossible de copier le fichier"},
    .sFileMoved{"Datei verschoben", "File moved", "Fichier déplacé"},
    .sFileNotMoved{"Datei konnte nicht verschoben werden", "Could not move file", "Impossible de déplacer le fichier"},
    .sAdviceLabel{"Hinweis", "Advice", "Remarque"},
    .sWriteProtectionRemoved{"Schreibschutz wurde entfernt", "Write protection removed",
                             "Protection en écriture supprimée"},
    .sWriteProtectionNotRemoved{"Schreibschutz konnte nicht entfernt werden", "Write protection could not be removed",
                                "Impossible de supprimer la protection en écriture"},
    .sDirBackedUp{"Verzeichnis in Backupverzeichnis kopiert", "Directory copied to backup directory",
                  "Répertoire copié dans le répertoire de sauvegarde"},
    .sFileBackedUp{"Datei in Backupverzeichnis kopiert", "File copied to backup directory",
                   "Fichier copié dans le répertoire de sauvegarde"},
    .sDirNotBackedUp{"Verzeichnis konnte nicht in Backupverzeichnis kopiert werden",
                     "Directory could not be copied to backup directory",
                     "Impossible de copier le répertoire dans le répertoire de sauvegarde"},
    .sFileNotBackedUp{"Datei konnte nicht in Backupverzeichnis kopiert werden",
                      "File could not be copied to backup directory",
                      "Impossible de copier le fichier dans le répertoire de sauvegarde"},
    .sNoVersionFolder{"Kein Backupverzeichnis verfügbar, es wird nichts gelöscht: %s",
                      "No backup directory available, nothing is deleted: %s",
                      "Aucun répertoire de sauvegarde disponible, rien n'est supprimé : %s"},
    .sDeletionKept{"Nicht gelöscht, da keine Sicherung besteht", "Not deleted because no backup exists",
                   "Non supprimé car aucune sauvegarde n'existe"},
    .sOperationCancelled{"Vorgang abgebrochen", "Operation cancelled", "Opération annulée"},
    .sErrorsOccurred{"Während der Verarbeitung des Profils sind Fehler aufgetreten.",
                     "Errors occurred while processing the profile.",
                     "Des erreurs se sont produites lors du traitement du profil."},
    .sSeeLog{"Weitere Informationen finden Sie im Log (STRG+L).", "You will find more information in the log (CTRL+L).",
             "Vous trouverez plus d'informations dans le journal (CTRL+L)."},
    .sErrorTitle{"Fehler", "Error", "Erreur"},
    .sNotFlushed{"Daten konnten nicht auf den Zieldatenträger geschrieben werden",
                 "Data could not be written to the destination drive",
                 "Les données n'ont pas pu être écrites sur le support de destination"},
    .sArchiveNotCreated{"Archiv konnte nicht erstellt werden", "Could not create archive",
                        "Impossible de créer l'archive"},
    .sNothingDeletedWithoutArchive{"Kein neues Archiv, daher wird im Zielverzeichnis nichts gelöscht",
                                   "No new archive, so nothing is deleted in the destination folder",
                                   "Pas de nouvelle archive, rien n'est donc supprimé dans le dossier de destination"},
};

}  // namespace

// Returns a reference to the table itself, so a call costs no copy and the reference may be kept
// for the whole run, as runBackupPass does for its loop. Being constexpr, the table is ready
// before any dynamic initialisation, so this may be called even from the constructor of a static
// object. The reference is to all languages at once, so holding on to it does not fix the language
// of later messages.
const TCopyWorkerStrings& copyWorkerStrings() { return kStrings; }

}  // namespace vorsa
