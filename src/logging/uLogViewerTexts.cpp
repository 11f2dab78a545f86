/*
 * Holds the log viewer's wording in one constant table, handed out by reference. Callers pick a
 * field and let tx choose the language, as emptyLogLine and logExportFileName do.
 */
#include "logging/uLogViewerTexts.h"

namespace vorsa {

const TLogViewerStrings& logViewerStrings() {
  // Built on the first call, once even if several threads arrive together. The designated
  // initialisers must follow the order of the fields in TLogViewerStrings, so a new text goes to
  // the same place in both. The file dialogue filters hold two pairs of name and pattern in each
  // language; a translation must keep the three "|" between them. sExportFailed needs its one "%s"
  // in all three languages.
  static const TLogViewerStrings kStrings{
      .sCaption{"Log", "Log", "Journal"},
      .sOptions{"Optionen", "Options", "Options"},
      .sFilter{"Filter", "Filter", "Filtre"},
      .sOnlyErrors{"Nur Fehler anzeigen", "Show only errors", "Afficher uniquement les erreurs"},
      .sOnlyInformation{"Nur Informationen anzeigen", "Show only informations",
                        "Afficher uniquement les informations"},
      .sSaveAs{"Speichern unter...", "Save as...", "Enregistrer sous..."},
      .sSaveHtml{"HTML speichern", "Save HTML", "Enregistrer en HTML"},
      .sPrint{"Drucken", "Print", "Imprimer"},
      .sDelete{"Löschen", "Delete", "Supprimer"},
      .sRefresh{"Aktualisieren", "Refresh", "Actualiser"},
      .sClose{"Schließen", "Close", "Fermer"},
      .sCopy{"Kopieren", "Copy", "Copier"},
      .sLoading{"Log wird geladen. Einen Augenblick bitte ...", "Log is loading. One moment please ...",
                "Chargement du journal. Un instant s'il vous plaît ..."},
      .sPleaseWait{"Bitte warten ...", "Please wait ...", "Veuillez patienter ..."},
      .sLogIsEmpty{"Das aktuelle Log ist leer", "The current log is empty", "Le journal est vide"},
      .sExportName{"Log-Export", "Log export", "Export de journal"},
      .sTextFilter{"Alle Dateien|*.*|Textdateien|*.txt", "All files|*.*|Text files|*.txt",
                   "Tous les fichiers|*.*|Fichiers texte|*.txt"},
      .sHtmlFilter{"Alle Dateien|*.*|HTML-Dateien|*.html; *.htm", "All files|*.*|HTML files|*.html; *.htm",
                   "Tous les fichiers|*.*|Fichiers HTML|*.html; *.htm"},
      .sDeleteQuestion{"Möchten Sie diese Logdatei wirklich löschen?", "Do you really want to delete this log file?",
                       "Voulez-vous vraiment supprimer ce fichier journal ?"},
      .sNoPrinter{"Es ist kein Drucker eingerichtet.", "No printer is set up.", "Aucune imprimante n'est configurée."},
      .sPrintFailed{"Das Log konnte nicht gedruckt werden.", "The log could not be printed.",
                    "Le journal n'a pas pu être imprimé."},
      .sExportFailed{"Der Export konnte nicht gespeichert werden: %s", "The export could not be saved: %s",
                     "L'export n'a pas pu être enregistré : %s"},
  };
  // The table lives until the process ends, so a caller may hold on to the reference.
  return kStrings;
}

}  // namespace vorsa
