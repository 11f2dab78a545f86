/*
 * Holds the wording that buildArchive() reports through its onLine callback, as one constant table
 * handed out by reference. No language is chosen here: each entry carries all its translations,
 * and the caller passes the entry through tx() at the moment it builds a line.
 */
#include "copy/uArchiveTexts.h"

namespace vorsa {

namespace {
// Designated initializers must follow the member order of TArchiveTexts, and a member left out
// would compile as an empty text. Within an entry the order is German, English, French. Each
// translation needs the same %s in the same order, since substitute() gets one value list for all
// languages: 3 parts of /b/a.zip give "Archive split into 3 parts, script to join them:
// /b/a.zip.sh". The count arrives as a string, hence %s there too. buildArchive() escapes the
// inserted values with logHtml() but not these texts, so they must stay free of HTML special
// characters such as < and &.
constexpr TArchiveTexts kTexts{
    .sCreatingArchive{"Archiv wird erstellt", "Creating archive", "Création de l'archive"},
    .sSplittingArchive{"Archiv wird geteilt", "Splitting archive", "Découpage de l'archive"},
    .sFileArchived{"Datei archiviert", "File archived", "Fichier archivé"},
    .sFileNotArchived{"Datei konnte nicht archiviert werden", "File could not be archived",
                      "Le fichier n'a pas pu être archivé"},
    .sFileInUse{"Datei wird verwendet und wurde nicht archiviert: %s",
                "File is in use and was not archived: %s",
                "Le fichier est utilisé et n'a pas été archivé : %s"},
    .sCouldNotCreate{"Archiv konnte nicht erstellt werden", "Could not create archive",
                     "Impossible de créer l'archive"},
    .sProgramMissing{"Das Programm 7z wurde nicht gefunden", "The program 7z was not found",
                     "Le programme 7z est introuvable"},
    .sProgramFailed{"7z meldet: %s", "7z reports: %s", "7z signale : %s"},
    .sArchiveCancelled{"Archiv abgebrochen, das vorige Archiv bleibt erhalten: %s",
                       "Archive cancelled, the previous archive is kept: %s",
                       "Archive annulée, l'archive précédente est conservée : %s"},
    .sSplitFailed{"Archiv konnte nicht geteilt werden, es bleibt ungeteilt: %s (%s)",
                  "Could not split the archive, it is kept whole: %s (%s)",
                  "Impossible de découper l'archive, elle reste entière : %s (%s)"},
    .sVolumesWritten{"Archiv in %s Teile geteilt, Skript zum Zusammenfügen: %s",
                     "Archive split into %s parts, script to join them: %s",
                     "Archive découpée en %s parties, script pour les réunir : %s"},
    .sPasswordUnusable{"Das Archivkennwort enthält einen Zeilenumbruch und kann nicht verwendet werden",
                       "The archive password contains a line break and cannot be used",
                       "Le mot de passe de l'archive contient un saut de ligne et ne peut pas être utilisé"},
    .sPasswordNotAscii{"Kennwörter für zip-Archive dürfen nur ASCII-Zeichen enthalten",
                        "Passwords for zip archives may contain ASCII characters only",
                        "Les mots de passe des archives zip ne peuvent contenir que des caractères ASCII"},
    .sPasswordUnreadable{"Das gespeicherte Archivkennwort kann nicht gelesen werden (anderer Schlüssel)",
                          "The stored archive password cannot be read (another key)",
                          "Le mot de passe d'archive enregistré ne peut pas être lu (autre clé)"},
    .sNoArchiveName{"Kein gültiger Archivname", "No valid archive name", "Aucun nom d'archive valide"},
};
}  // namespace

// The table is constexpr with static storage, so the reference stays valid for the whole program,
// is usable during static initialization and needs no lock between threads.
const TArchiveTexts& archiveTexts() { return kTexts; }

}  // namespace vorsa
