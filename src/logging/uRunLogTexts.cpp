/*
 * Supplies the run log's labels and messages from one constant table, built on first use and not
 * changed afterwards.
 */
#include "logging/uRunLogTexts.h"

namespace vorsa {

const TRunLogStrings& runLogStrings() {
  // Fields stand in the order TRunLogStrings declares them, as designated initialisers require.
  // sErrorTag and sErrors share the German "Fehler" but differ elsewhere ("Error" and "Errors"),
  // so they cannot be merged. Labels carry no colon; sColon adds it, which gives "Errors:" but
  // "Erreurs :". In sUnknownSectionError the section is the first "%s" and the file the second,
  // and a translation must keep that order.
  static const TRunLogStrings kStrings{
      .sErrorTag{"Fehler", "Error", "Erreur"},
      .sInformationTag{"Information", "Information", "Information"},
      .sAdviceTag{"Hinweis", "Advice", "Conseils"},
      .sStart{"Start", "Start", "Commencement"},
      .sEnd{"Ende", "End", "Fin"},
      .sSummary{"Zusammenfassung", "Summary", "Sommaire"},
      .sProcessedData{"Verarbeitete Daten", "Processed data", "Données traitées"},
      .sErrors{"Fehler", "Errors", "Erreurs"},
      .sDataVolume{"Datenmenge", "Data volume", "Volume de données"},
      .sDuration{"Dauer", "Duration", "Durée"},
      .sCompressionRate{"Kompressionsrate", "Compression rate", "Taux de compression"},
      .sPerSecond{"Sekunde", "second", "seconde"},
      .sFiles{"Datei(en)", "file(s)", "fichier(s)"},
      .sColon{":", ":", " :"},
      .sErrorCode{"Fehlercode", "Error code", "Code d'erreur"},
      .sAdminHint{"Bedenken Sie: Sie können %s auch mit Administratorrechten verwenden",
                  "Remember: you can use %s with administrator rights",
                  "N'oubliez pas : vous pouvez aussi utiliser %s avec les droits d'administrateur"},
      .sDeleteOldLogsQuestion{"Möchten Sie alte Logdateien wirklich löschen?",
                              "Do you really want to delete old log files?",
                              "Voulez-vous vraiment supprimer les anciens fichiers journaux ?"},
      .sUnknownSectionError{"Unbekannter Fehler in Sektion %s (Datei: %s)",
                            "Unknown error in section %s (file: %s)",
                            "Erreur inconnue dans la section %s (fichier : %s)"},
  };
  return kStrings;
}

}  // namespace vorsa
