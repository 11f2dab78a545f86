/*
 * Holds the start-up and shut-down messages as one constant table in German, English and French.
 * shellTexts hands out the table itself, so the caller picks the language and fills in the name
 * when it builds a message. Several entries are only pieces of a message, joined by the caller.
 */
#include "shell/uShellTexts.h"

namespace vorsa {

namespace {
// The order in each entry is German, English, French. A "%s" has to stay in all three versions,
// since the display name goes there. sWrongFileName stops without a full stop because the quoted
// file name and the "!" come after it. Line breaks inside a text are CR LF, like those put between
// the pieces.
constexpr TShellTexts kTexts{
    .sWrongFileName{"Entschuldigung! Aber der Name dieser Datei ist nicht", "Sorry! But the name of this file is not",
                    "Désolé ! Mais le nom de ce fichier n'est pas"},
    .sAppWillEnd{"Diese Anwendung wird nun beendet.", "This application will now close.",
                 "Cette application va maintenant se fermer."},
    .sFirstStart{"Offensichtlich haben Sie diese Anwendung zum ersten Mal gestartet.",
                 "Apparently you have started this application for the first time.",
                 "Apparemment, vous avez démarré cette application pour la première fois."},
    .sAskPortable{"Möchten Sie diese Anwendung im Portable-Modus verwenden?",
                  "Would you like to use this application in portable mode?",
                  "Voulez-vous utiliser cette application en mode portable ?"},
    .sNoAccess{"%s hat keinen Zugriff auf das Konfigurationsverzeichnis:",
               "%s has no access to the configuration folder:",
               "%s n'a pas accès au dossier de configuration :"},
    .sAskAdmin{"Möchten Sie %s mit Administrator-Rechten starten?",
               "Would you like to start %s with administrator rights?",
               "Voulez-vous démarrer %s avec les droits d'administrateur ?"},
    .sCrashed{"%s wurde beim letzten Mal nicht ordnungsgemäß beendet!", "%s was not closed properly last time!",
              "%s n'a pas été fermé correctement la dernière fois !"},
    .sCrashedAdvice{"Bitte beenden Sie %s immer ordnungsgemäß,\r\num einen potentiellen Datenverlust zu vermeiden.",
                    "Please always close %s properly\r\nto avoid a potential loss of data.",
                    "Veuillez toujours fermer %s correctement\r\nafin d'éviter une perte de données potentielle."},
    .sReallyRestart{"Möchten Sie %s wirklich neu starten?", "Do you really want to restart %s?",
                    "Voulez-vous vraiment redémarrer %s ?"},
    .sAdminUnavailable{"Ein Neustart mit Administrator-Rechten ist nicht möglich: pkexec fehlt.",
                       "A restart with administrator rights is not possible: pkexec is missing.",
                       "Un redémarrage avec les droits d'administrateur est impossible : pkexec est absent."},
    .sNever{"Nie", "Never", "Jamais"},
};
}  // namespace

// The table is a compile-time constant, so the reference stays valid for the whole run and
// survives a language change.
const TShellTexts& shellTexts() { return kTexts; }

}  // namespace vorsa
