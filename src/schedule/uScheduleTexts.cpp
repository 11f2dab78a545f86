/*
 * Supplies the scheduler's wording in German, English and French from one constant table.
 */
#include "schedule/uScheduleTexts.h"

namespace vorsa {

namespace {
// Placeholders must keep their number, type and order in each language, since the same arguments
// fill all three: in sStoppingProfile the running count comes before the total, as in "Profile 2
// of 5".
constexpr TScheduleTexts kScheduleTexts{
    .sStoppingTitle{"Profile werden angehalten. Einen Moment bitte.", "Stopping profiles. Please wait a moment.",
                    "Arrêt des profils. Veuillez patienter un instant."},
    .sStoppingProfile{"Profil %d von %d wird angehalten ...", "Profile %d of %d will be stopped ...",
                      "Profil %d sur %d sera arrêté ..."},
    .sScheduled{"Geplant", "Scheduled", "Programmé"},
    .sCalculating{"Wird berechnet ...", "Calculating ...", "Calcul en cours ..."},
    // English and French keep the German form in small letters.
    .sFilesAndFolders{"%s Datei(en) und %s Verzeichnis(se)", "%s file(s) and %s folder(s)",
                      "%s fichier(s) et %s dossier(s)"},
    .sLastCalculated{"zuletzt berechnet", "last calculated", "dernier calcul"},
};
}  // namespace

const TScheduleTexts& scheduleTexts() { return kScheduleTexts; }

}  // namespace vorsa
