/*
 * Holds the copy messages in three languages and builds the in-use line from one of them.
 */
#include "copy/uCopyTexts.h"

#include "logging/_functions_log.h"

namespace vorsa {

const TCopyStrings& copyStrings() {
  // Built on the first call, which C++ makes safe between threads, and unchanged afterwards, so
  // the returned reference stays valid for later callers. Each entry lists German, English,
  // French; a %s has to appear equally often in all three, because the same arguments are
  // substituted whichever language is chosen.
  static const TCopyStrings kStrings{
      .sFileInUse{"Datei ist in Benutzung", "File is in use", "Le fichier est en cours d'utilisation"},
      .sSpecialFileSkipped{"Keine normale Datei, nicht kopiert: %s", "Not a regular file, not copied: %s",
                           "Pas un fichier ordinaire, non copié : %s"},
      .sDestFolderInTheWay{"Am Ziel existiert ein gleichnamiges Verzeichnis: %s",
                           "A folder of the same name exists at the destination: %s",
                           "Un dossier du même nom existe à la destination : %s"},
      .sTargetWriteProtected{"Die Zieldatei ist schreibgeschützt: %s", "The target file is write-protected: %s",
                             "Le fichier cible est protégé en écriture : %s"},
      .sLinkInTheWay{"Am Ziel steht ein symbolischer Link, wo ein Verzeichnis erwartet wird: %s",
                     "A symbolic link stands at the destination where a folder is expected: %s",
                     "Un lien symbolique se trouve à la destination à la place d'un dossier : %s"},
      .sAttributesIncomplete{"Attribute und Zeiten nicht vollständig übertragen: %s (%s)",
                             "Attributes and times not completely transferred: %s (%s)",
                             "Attributs et dates pas entièrement transférés : %s (%s)"},
  };
  return kStrings;
}

std::string textFileInUse(const std::string& sPath) {
  // This text has no %s, unlike the others in the record, so the path is appended. It is already
  // HTML here and must not be escaped again.
  return tx(copyStrings().sFileInUse) + ": " + logHtml(sPath);
}

}  // namespace vorsa
