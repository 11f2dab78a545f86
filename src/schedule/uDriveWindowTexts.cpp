/*
 * Keeps the wording of the drive windows in one constant table, in German, English and French, and
 * hands it out by reference. Some entries are whole sentences, others are fragments that the
 * functions in uDriveWindowRules.cpp join with numbers and single spaces. The table is never
 * changed while the program runs, so reading it needs no lock and no earlier set-up call.
 */
#include "schedule/uDriveWindowTexts.h"

namespace vorsa {

namespace {
// Each entry lists German, English, French in that order. The designators must follow the
// declaration order of TDriveWindowTexts, and a member left out here still compiles but stays
// without its wording. sClosesIn, sStep and sOf have no spaces at their ends because the callers
// add them: "Step" and "of" become "Step 1 of 2". The lines of aLegend run source, destination,
// backup and repeat the short forms above them, so a changed "Src." or "Bak." has to be changed in
// both places. sBadRoot puts into words the rule that isAcceptableDriveRoot checks.
constexpr TDriveWindowTexts kTexts{
    .sNewDriveCaption{"Neues Laufwerk erkannt", "New drive detected", "Nouveau lecteur détecté"},
    .sNewDriveInfo{"Ein neues Laufwerk wurde angeschlossen. Möchten Sie ein Profil für dieses Laufwerk erstellen?",
                   "A new drive has been connected. Would you like to create a profile for this drive?",
                   "Un nouveau lecteur a été connecté. Voulez-vous créer un profil pour ce lecteur ?"},
    .sDriveRoot{"Laufwerksbuchstabe:", "Drive:", "Lecteur :"},
    .sVolumeName{"Name des Volumen:", "Volume name:", "Nom du volume :"},
    .sIgnoreThisDrive{"Für dieses Laufwerk keine Meldungen mehr anzeigen", "Do not show messages for this drive again",
                      "Ne plus afficher de messages pour ce lecteur"},
    .sRunWithSourceDrive{"Profile mit diesem Quell-Laufwerk automatisch ausführen",
                         "Run profiles with this source drive automatically",
                         "Exécuter automatiquement les profils avec ce lecteur source"},
    .sRunWithDestDrive{"Profile mit diesem Ziel-Laufwerk automatisch ausführen",
                       "Run profiles with this destination drive automatically",
                       "Exécuter automatiquement les profils avec ce lecteur de destination"},
    .sDontShowAgain{"Diese Meldung in Zukunft nicht anzeigen", "Do not show this message in future",
                    "Ne plus afficher ce message à l'avenir"},
    .sClosesIn{"Dieses Fenster schließt automatisch in", "This window closes automatically in",
               "Cette fenêtre se ferme automatiquement dans"},
    .sCreateProfileQuestion{"Neues Profil für dieses Laufwerk erstellen?", "Create a new profile for this drive?",
                            "Créer un nouveau profil pour ce lecteur ?"},
    .sLetterCaption{"Laufweksbuchstaben anpassen", "Adjust drive letters", "Adapter les lettres de lecteur"},
    .sStep{"Schritt", "Step", "Étape"},
    .sOf{"von", "of", "sur"},
    .sLetterIntro{"Wählen Sie die Profile, deren Laufwerk jetzt an anderer Stelle eingehängt wird, und geben Sie den "
                  "neuen Einhängepunkt ein.",
                  "Choose the profiles whose drive is now mounted elsewhere and enter the new mount point.",
                  "Choisissez les profils dont le lecteur est désormais monté ailleurs et saisissez le nouveau point "
                  "de montage."},
    .sLetterFinish{"Die gewählten Verzeichnisse werden beim Speichern angepasst. Während des Speicherns werden die "
                   "automatischen Profile kurz angehalten.",
                   "The chosen folders are adjusted when you save. The automatic profiles pause briefly while "
                   "saving.",
                   "Les dossiers choisis sont adaptés à l'enregistrement. Les profils automatiques sont brièvement "
                   "suspendus pendant l'enregistrement."},
    .sSourceShort{"Qu.", "Src.", "Src."},
    .sDestShort{"Ziel", "Dest.", "Dest."},
    .sBackupShort{"BA.", "Bak.", "Sauv."},
    .aLegend{{
        {"Qu. = Quellverzeichnis des Profils", "Src. = source folder of the profile", "Src. = dossier source du profil"},
        {"Ziel = Zielverzeichnis des Profils", "Dest. = destination folder of the profile",
         "Dest. = dossier de destination du profil"},
        {"BA. = Backupverzeichnis des Profils", "Bak. = backup folder of the profile",
         "Sauv. = dossier de sauvegarde du profil"},
    }},
    .sNoProfiles{"Es sind keine Profile vorhanden.", "There are no profiles.", "Il n'y a aucun profil."},
    .sBadRoot{"Bitte geben Sie einen absoluten Pfad unterhalb von / an.", "Please enter an absolute path below /.",
              "Veuillez saisir un chemin absolu sous /."},
    .sSaveFailed{"Die Änderungen konnten nicht gespeichert werden:", "The changes could not be saved:",
                 "Les modifications n'ont pas pu être enregistrées :"},
};
}  // namespace

// Returns the table itself, not a copy. It lives as long as the program, so a caller may keep the
// reference, as driveLetterStepText does while it puts its text together.
const TDriveWindowTexts& driveWindowTexts() { return kTexts; }

}  // namespace vorsa
