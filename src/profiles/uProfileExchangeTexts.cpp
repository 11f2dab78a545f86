/*
 * Holds the wording of the profile export and import dialogs in three languages and hands it out
 * as one table that is built once and then only read. Each entry lists German, English and French
 * in that order, so a translation put in the wrong place would appear under another language.
 * Callers take a reference to the table and pick an entry from it; nothing is chosen, formatted or
 * looked up here. Some entries are format patterns, and the code that shows them has to fill in
 * the values.
 */
#include "profiles/uProfileExchangeTexts.h"

namespace vorsa {

// The reference stays good until the program ends, because the table is a static local and not a
// temporary; callers may keep it, or a reference to one of its entries. The table is const, so
// several threads can read it without a lock. It does not depend on the language in use: all three
// wordings are in every entry, and a change of language needs no rebuilding here.
const TProfileExchangeTexts& profileExchangeTexts() {
  // Built on the first call, and C++ guarantees that this happens once even when two threads call
  // at the same moment. The designated initializers must keep the field order of
  // TProfileExchangeTexts, so a new text goes to the same place in both. Translations must keep
  // the same placeholders in the same order: sImportStep takes two integers, so 2 and 4 give "step
  // 2 of 4"; sSkippedFull takes its count as %s, hence as text. The extra braces of aColumns are
  // for std::array and the array inside it. Neighbouring literals are joined without a space, so
  // the pieces bring their own.
  static const TProfileExchangeTexts kTexts{
      .sExportTitle{"Profile exportieren", "Export profiles", "Exporter des profils"},
      .sStep{"Schritt", "Step", "Étape"},
      .sOf{"von", "of", "sur"},
      .sSave{"Speichern", "Save", "Enregistrer"},
      .sExportListText{"Bitte kreuzen Sie die Profile an, die exportiert werden sollen:",
                       "Please tick the profiles to export:", "Veuillez cocher les profils à exporter :"},
      .sExportFinishText{"Bitte wählen Sie, wie die Datei benannt werden soll, und klicken Sie auf \"Speichern\".",
                         "Please choose how the file is to be named and click \"Save\".",
                         "Veuillez choisir comment nommer le fichier et cliquer sur \"Enregistrer\"."},
      .sByDate{"Dateiname = Datum + Uhrzeit", "File name = date + time", "Nom du fichier = date + heure"},
      .sByName{"Dateiname = Profilname(n)", "File name = profile name(s)", "Nom du fichier = nom(s) de profil"},
      .sWithPasswords{"Archivpasswörter mit exportieren (verschlüsselt wie in der Profilliste)",
                      "Export archive passwords too (scrambled as in the profile list)",
                      "Exporter aussi les mots de passe d'archive (brouillés comme dans la liste des profils)"},
      .sAllFiles{"Alle Dateien", "All files", "Tous les fichiers"},
      .sCloseQuestion{"Möchten Sie dieses Fenster wirklich schließen?\r\n\r\nWarnung: alle Änderungen, welche noch "
                      "nicht gespeichert wurden, gehen verloren!",
                      "Do you really want to close this window?\r\n\r\nWarning: all changes that have not been saved "
                      "will be lost!",
                      "Voulez-vous vraiment fermer cette fenêtre ?\r\n\r\nAttention : toutes les modifications non "
                      "enregistrées seront perdues !"},
      .sExportFailed{"Die Datei konnte nicht geschrieben werden: %s", "The file could not be written: %s",
                     "Le fichier n'a pas pu être écrit : %s"},
      .sImportTitle{"Profile importieren", "Import profiles", "Importer des profils"},
      .sImportStep{"Profile importieren - Schritt %d von %d", "Import profiles - step %d of %d",
                   "Importer des profils - étape %d sur %d"},
      .sChooseFileText{"Bitte wählen Sie die zu importierende Profilliste aus (z.B. \"profiles.dat\"):",
                       "Please choose the profile list to import (e.g. \"profiles.dat\"):",
                       "Veuillez choisir la liste de profils à importer (p. ex. \"profiles.dat\") :"},
      .sChooseFileTitle{"Datei zum Importieren auswählen", "Choose the file to import",
                        "Choisir le fichier à importer"},
      .sListText{"Folgende Liste zeigt alle Profile anhand ihrer Namen, welche importiert werden sollen:",
                 "The following list shows, by name, all profiles that are to be imported:",
                 "La liste suivante affiche, par leur nom, tous les profils qui doivent être importés :"},
      .aColumns{{{"Profilname", "Profile name", "Nom du profil"},
                 {"Quelle", "Source", "Source"},
                 {"Profil vorhanden", "Profile exists", "Profil existant"}}},
      .sEditSelected{"Markiertes Profil bearbeiten", "Edit selected profile", "Modifier le profil sélectionné"},
      .sRemoveTicked{"Angekreuzte Profile entfernen", "Remove ticked profiles", "Retirer les profils cochés"},
      .sNameLabel{"Profilname:", "Profile name:", "Nom du profil :"},
      .sApply{"Übernehmen", "Apply", "Appliquer"},
      .sNameInUse{"Der von Ihnen eingegebene Profilname wird bereits verwendet.",
                  "The profile name you entered is already in use.",
                  "Le nom de profil que vous avez saisi est déjà utilisé."},
      .sNameInvalid{"Der von Ihnen eingegebene Profilname enthält mindestens ein ungültiges Sondereichen.",
                    "The profile name you entered contains at least one invalid special character.",
                    "Le nom de profil que vous avez saisi contient au moins un caractère spécial non valide."},
      .sNameWillBe{"Folgender Profilname wird nach dem Speichern übernommen:",
                   "The following profile name will be used after saving:",
                   "Le nom de profil suivant sera utilisé après l'enregistrement :"},
      .sTypeText{"Der Importierprozess ist fast abgeschlossen. Bitte wählen Sie unten noch zum Abschluss aus, ob die "
                 "auf der vorherigen Seite angezeigten Profile importiert oder zu den bestehenden hinzugefügt werden "
                 "sollen.",
                 "The import is almost complete. Finally, please choose below whether the profiles shown on the "
                 "previous page are to be imported or added to the existing ones.",
                 "L'importation est presque terminée. Pour finir, veuillez choisir ci-dessous si les profils "
                 "affichés à la page précédente doivent être importés ou ajoutés aux profils existants."},
      .sTypeWarning{"Achtung: beim Importieren der Profile werden die bestehenden gelöscht!",
                    "Caution: importing the profiles deletes the existing ones!",
                    "Attention : l'importation des profils supprime les profils existants !"},
      .sTypeReplace{"Profile importieren und bestehende Profile löschen", "Import profiles and delete existing profiles",
                    "Importer les profils et supprimer les profils existants"},
      .sTypeAdd{"Profile zu den bereits bestehenden Profilen hinzufügen", "Add profiles to the existing profiles",
                "Ajouter les profils aux profils existants"},
      .sDone{"Der Vorgang ist abgeschlossen!", "The process is complete!", "L'opération est terminée !"},
      .sDoneText{"Die Profile wurden erfolgreich übernommen und können nun verwendet werden.",
                 "The profiles were taken over successfully and can be used now.",
                 "Les profils ont été repris avec succès et peuvent maintenant être utilisés."},
      .sDoneClose{"Sie können diesen Dialog nun schließen.", "You can close this dialog now.",
                  "Vous pouvez maintenant fermer cette boîte de dialogue."},
      .sClose{"Schließen", "Close", "Fermer"},
      .sImportFailed{"Die Profile konnten nicht übernommen werden, die Profilliste ist unverändert: %s",
                     "The profiles could not be taken over; the profile list is unchanged: %s",
                     "Les profils n'ont pas pu être repris ; la liste des profils est inchangée : %s"},
      .sSkippedFull{"%s Profile wurden nicht hinzugefügt: die Profilliste ist voll.",
                    "%s profiles were not added: the profile list is full.",
                    "%s profils n'ont pas été ajoutés : la liste des profils est pleine."},
  };
  // Hands out the one table and not a copy, so a later call costs little more than a check that
  // the table is already built. A caller that stores the result by value instead of by reference
  // would copy the whole struct for nothing.
  return kTexts;
}

}  // namespace vorsa
