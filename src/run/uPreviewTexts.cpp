/*
 * Builds a single constant table with the wording of a preview window: column heads, colour
 * legend, action marks, disk space captions and notes. Each text holds German, English and French
 * in that order, and nothing here picks a language; that is left to the user of the table. The
 * table comes into being on the first call, and later calls hand out the same object.
 */
#include "run/uPreviewTexts.h"

namespace vorsa {

// As a function-local static the table is initialised once, even when several threads make the
// first call together. It also does not depend on the order in which globals of other source files
// are set up, so their initialisers may call this too.
const TPreviewTexts& previewTexts() {
  // Designated initialisers must follow the member order of TPreviewTexts, so a new text goes to
  // the same place in both. The arrays are read by position: columns 1 and 2 are size and last
  // change of the source, 5 and 6 those of the destination. Too few rows would still compile and
  // leave the last ones value-initialised. The placeholders in sDiskUsage carry no numbers, so a
  // translation has to keep the order used, total, free. sNewerNote contains HTML tags that must
  // stay balanced in each language.
  static const TPreviewTexts kTexts{
      .aColumns{{
          {"Quelle", "Source", "Source"},
          {"Größe", "Size", "Taille"},
          {"Letzte Änderung", "Last change", "Dernière modification"},
          {"Aktion", "Action", "Action"},
          {"Ziel", "Destination", "Destination"},
          {"Größe", "Size", "Taille"},
          {"Letzte Änderung", "Last change", "Dernière modification"},
      }},
      .aLegend{{
          {"Datei oder Verzeichnis wird gelöscht", "File or folder is deleted", "Le fichier ou dossier est supprimé"},
          {"Zieldatei ist neuer als Quelldatei", "Destination file is newer than source file",
           "Le fichier de destination est plus récent que le fichier source"},
          {"Datei oder Verzeichnis wird ignoriert", "File or folder is ignored", "Le fichier ou dossier est ignoré"},
          {"Datei ist eine Systemdatei", "File is a system file", "Le fichier est un fichier système"},
          {"Datei wird gerade verwendet", "File is in use", "Le fichier est en cours d'utilisation"},
      }},
      .sLegendDelete{"Datei oder Verzeichnis wird gelöscht", "File or folder is deleted",
                     "Le fichier ou dossier est supprimé"},
      .sLegendCopy{"Datei wird von der Quelle zum Ziel kopiert/verschoben",
                   "File is copied/moved from the source to the destination",
                   "Le fichier est copié/déplacé de la source vers la destination"},
      .sLegendCopyBack{"Datei wird vom Ziel zur Quelle kopiert/verschoben",
                       "File is copied/moved from the destination to the source",
                       "Le fichier est copié/déplacé de la destination vers la source"},
      .sNewerNote{"<b><font color=\"clRed\">Hinweis:</font></b> es werden neuere Daten durch ältere ersetzt!",
                  "<b><font color=\"clRed\">Note:</font></b> newer data will be replaced by older data!",
                  "<b><font color=\"clRed\">Remarque :</font></b> des données plus récentes seront remplacées par "
                  "des données plus anciennes !"},
      .sDontShowAgain{"Dieses Fenster nicht mehr anzeigen", "Do not show this window again",
                      "Ne plus afficher cette fenêtre"},
      .sOk{"OK", "OK", "OK"},
      .sDiskWarning{"Der Datenträger, auf den das Backup übertragen werden soll, hat nicht genügend freien "
                    "Festplattenspeicher zur Verfügung. Eventuell wird das Backup nicht komplett übertragen!",
                    "The drive the backup is to be written to does not have enough free space. The backup may "
                    "not be transferred completely!",
                    "Le support sur lequel la sauvegarde doit être transférée ne dispose pas de suffisamment "
                    "d'espace libre. La sauvegarde risque de ne pas être transférée entièrement !"},
      .sCloseNote{"Hinweis schließen", "Close note", "Fermer la remarque"},
      .sBefore{"vorher:", "before:", "avant :"},
      .sAfter{"nachher:", "after:", "après :"},
      .sDiskUsage{"%s belegt von %s, %s frei", "%s used of %s, %s free", "%s utilisés sur %s, %s libres"},
      .sFilesAndFolders{"Dateien und Verzeichnisse", "Files and folders", "Fichiers et dossiers"},
      .sToProcess{"zu verarbeitende Daten", "data to process", "données à traiter"},
      .sToDelete{"zu löschende Daten", "data to delete", "données à supprimer"},
      .sSourceCaption{"Quelle:", "Source:", "Source :"},
      .sDestinationCaption{"Ziel:", "Destination:", "Destination :"},
      .sFreeSpace{"freier Speicher", "free space", "espace libre"},
  };
  // The reference stays valid until static objects are destroyed at exit, so callers may keep it.
  return kTexts;
}

}  // namespace vorsa
