/*
 * Supplies the wording of the change watch notices from one constant table in three languages.
 */
#include "schedule/uTriggerTexts.h"

namespace vorsa {

namespace {
// Filled by position, so the entries must stay in the order TTriggerTexts declares them. In both
// messages the folder comes first, then the limit or the reason, in each language.
constexpr TTriggerTexts kTriggerTexts{
    TText{"Überwachung von Änderungen", "Change watching", "Surveillance des modifications"},
    TText{"Die Überwachung von \"%s\" hat die Höchstzahl überwachter Ordner des Systems erreicht (%s). "
          "Änderungen in einigen Unterordnern werden nicht erkannt.",
          "Watching \"%s\" has reached the system's limit of watched folders (%s). "
          "Changes in some subfolders are not noticed.",
          "La surveillance de \"%s\" a atteint le nombre maximal de dossiers surveillés du système (%s). "
          "Les modifications dans certains sous-dossiers ne sont pas détectées."},
    TText{"Die Überwachung von \"%s\" wurde beendet: %s", "Watching \"%s\" has stopped: %s",
          "La surveillance de \"%s\" s'est arrêtée : %s"},
};
}  // namespace

const TTriggerTexts& triggerTexts() { return kTriggerTexts; }

}  // namespace vorsa
