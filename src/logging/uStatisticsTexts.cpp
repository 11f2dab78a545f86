/*
 * Provides the statistics window's wording from one constant table, which statisticsPages also
 * draws on for its titles and bar names.
 */
#include "logging/uStatisticsTexts.h"

namespace vorsa {

const TStatisticsStrings& statisticsStrings() {
  // Designated initialisers must keep the field order of TStatisticsStrings. The titles in aPages
  // are matched by position with the page table in statisticsPages: files, folders, volumes,
  // miscellaneous. Bar names are shared between pages, so a change to sCopied shows for files,
  // folders and sizes alike, and sCreated names both the created folders and the scBackupedSize
  // bar. The suffix brings its own " - ", as it follows the display name.
  static const TStatisticsStrings kStrings{
      .sCaptionSuffix{" - Statistik", " - Statistics", " - Statistiques"},
      .aPages{{
          {"Anzahl verarbeitete Daten", "Number of processed files", "Nombre de fichiers traités"},
          {"Anzahl verarbeitete Verzeichnisse", "Number of processed folders", "Nombre de dossiers traités"},
          {"Verarbeitete Datenmengen", "Processed data volumes", "Volumes de données traités"},
          {"Verschiedenes", "Miscellaneous", "Divers"},
      }},
      .sErrors{"Fehler", "Errors", "Erreurs"},
      .sDeleted{"Gelöscht", "Deleted", "Supprimés"},
      .sCopied{"Kopiert", "Copied", "Copiés"},
      .sMoved{"Verschoben", "Moved", "Déplacés"},
      .sArchived{"Archiviert", "Archived", "Archivés"},
      .sCreated{"Erstellt", "Created", "Créés"},
      .sWriteProtectionRemoved{"Schreibschutz entfernt", "Write protection removed",
                               "Protection en écriture supprimée"},
      .sEmailsSent{"Gesendete E-Mails", "E-mails sent", "E-mails envoyés"},
      .sFilesBackedUp{"Gesicherte Dateien", "Files backed up", "Fichiers sauvegardés"},
      .sRefresh{"Aktualisieren", "Refresh", "Actualiser"},
      .sReset{"Zurücksetzen", "Reset", "Réinitialiser"},
      .sClose{"Schließen", "Close", "Fermer"},
      .sResetQuestion{"Sind Sie sicher, dass Sie alle Statistiken zurücksetzen möchten?",
                      "Are you sure you want to reset all statistics?",
                      "Êtes-vous sûr de vouloir réinitialiser toutes les statistiques ?"},
  };
  return kStrings;
}

}  // namespace vorsa
