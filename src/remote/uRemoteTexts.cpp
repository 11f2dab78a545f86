/*
 * Holds the fixed wording for command-line runs in one constant table, which remoteTexts() hands
 * out by reference. Nothing is built or changed at run time, so a caller may keep the reference.
 */
#include "remote/uRemoteTexts.h"

namespace vorsa {

namespace {
// Each entry lists German, English and French in that order, and the entries must follow the field
// order of TRemoteTexts, because designated initialisers may not be reordered. Line breaks, colons
// and profile names are left for the caller to append.
constexpr TRemoteTexts kTexts{
    .sProfileMissing{"Das Profil, welches Sie ausführen möchten, existiert nicht:",
                     "The profile you want to run does not exist:",
                     "Le profil que vous souhaitez exécuter n'existe pas :"},
    .sDeleteShortcuts{"Möchten Sie die Verknüpfungen dieses Profils löschen?",
                      "Do you want to delete the shortcuts of this profile?",
                      "Voulez-vous supprimer les raccourcis de ce profil ?"},
    .sAllProfilesRun{"Alle Profile wurden ausgeführt! Folgende Statistik wurde festgehalten",
                     "All profiles have been run! The following statistics were recorded",
                     "Tous les profils ont été exécutés ! Les statistiques suivantes ont été enregistrées"},
    .sProcessedData{"Verarbeitete Daten", "Processed data", "Données traitées"},
    .sErrors{"Fehler", "Errors", "Erreurs"},
    .sErrorInProfile{"Bei folgendem Profil gab es Fehler", "The following profile had errors",
                     "Le profil suivant a rencontré des erreurs"},
    .sErrorInProfiles{"Bei folgenden Profilen gab es Fehler", "The following profiles had errors",
                      "Les profils suivants ont rencontré des erreurs"},
};
}  // namespace

const TRemoteTexts& remoteTexts() { return kTexts; }

}  // namespace vorsa
