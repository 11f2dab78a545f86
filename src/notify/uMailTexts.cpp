/*
 * Holds the wording of the report mail, the test mail and their error messages as one constant
 * table, reached through mailStrings. Callers pick a member, turn it into a single string with tx
 * and, where it has a %s, fill that with substitute. The same table serves the mail's subject and
 * document, the run log lines and the reasons deliver returns, so a changed wording can show up in
 * several places.
 */
#include "notify/uMailTexts.h"

namespace vorsa {

// The table is built on the first call and then lives until the program ends, so callers may keep
// the reference. The language guarantees that this first build happens once even when threads race
// for it, which matters because the report is composed on a sender thread while the main thread
// keeps running.
const TMailStrings& mailStrings() {
  // Texts stand in the order German, English, French, and the members must follow their
  // declaration order in TMailStrings. Each translation has to keep its %s count and order: the
  // report subject gets the date first, then the program name. sTestBody is sent as HTML, so its
  // tags are markup. sendReportMail turns "/" and ":" of the filled attachment name into "-",
  // since it also names a file on disk. runBlockForMail searches the log for sOperationCancelled
  // behind the error tag, and adds a cancel line if it is not found.
  static const TMailStrings kStrings{
      .sReportSubject{"Aktionsbericht vom %s von %s", "Report of %s from %s", "Rapport du %s de %s"},
      .sAttachmentName{"Aktionsbericht vom %s im HTML-Format.html", "Report of %s in HTML format.html",
                       "Rapport %s en format HTML.html"},
      .sTestSubject{"Test-E-Mail von %s", "Test E-Mail from %s", "Mail de test de %s"},
      .sTestBody{"<b><i>Dies ist eine Test-E-Mail von %s!</b></i><br /><br />Ihre SMTP-Einstellungen sind korrekt!",
                 "<b><i>This is a test E-Mail from %s!</b></i><br /><br />Your SMTP settings are correct!",
                 "<b><i>Ceci est un mail de test de %s !</b></i><br /><br />Vos paramètres SMTP sont corrects !"},
      .sReportSent{"E-Mail-Bericht wurde an folgende Adresse gesendet", "Report sent to the following E-Mail address",
                   "Le rapport a été envoyé à l'adresse e-mail suivante"},
      .sReportFailed{"Bericht konnte nicht per E-Mail gesendet werden", "Could not send report by E-Mail",
                     "Le rapport n'a pas pu être envoyé par e-mail"},
      .sSendingReport{"Bericht wird per E-Mail gesendet ...", "Sending report via email ...",
                      "Envoi du rapport par e-mail ..."},
      .sOperationCancelled{"Vorgang abgebrochen", "Operation cancelled", "Opération annulée"},
      .sProfileLogFor{"Profil-log für", "Profile log for", "Journal du profil pour"},
      .sLoggingNotActive{"Die Protokollierung ist nicht aktiviert", "Logging is not activated",
                         "La journalisation n'est pas activée"},
      .sAnd{"und", "and", "et"},
      .sTestMailSent{"Eine Test-E-Mail wurde erfolgreich an folgende E-Mail-Adresse gesendet",
                     "A test E-Mail was sent successfully to the following E-Mail address",
                     "Un mail de test a été envoyé avec succès à l'adresse e-mail suivante"},
      .sTestMailFailed{"Fehler: die E-Mail konnte nicht gesendet werden!\r\n\r\nVergewissern Sie sich, dass alle SMTP- "
                       "und Loginangaben korrekt sind und dass Sie mit dem Internet verbunden sind.",
                       "Error: the E-Mail could not be sent!\r\n\r\nMake sure that all SMTP and login details are "
                       "correct and that you are connected to the Internet.",
                       "Erreur : le mail n'a pas pu être envoyé !\r\n\r\nVérifiez que toutes les données SMTP et de "
                       "connexion sont correctes et que vous êtes connecté à Internet."},
      .sSendingTestMail{"Sende Testemail ...", "Sending test E-Mail ...", "Envoi du mail de test ..."},
      .sErrInvalidRecipient{"Die Empfängeradresse ist ungültig.", "The recipient address is not valid.",
                            "L'adresse du destinataire n'est pas valide."},
      .sErrInvalidSender{"Die Absenderadresse ist ungültig.", "The sender address is not valid.",
                         "L'adresse de l'expéditeur n'est pas valide."},
      .sErrInvalidHost{"Der SMTP-Server ist ungültig.", "The SMTP server name is not valid.",
                       "Le nom du serveur SMTP n'est pas valide."},
      .sErrInvalidPort{"Der Port %s ist ungültig.", "The port %s is not valid.", "Le port %s n'est pas valide."},
      .sErrCaFile{"Die Zertifikatsdatei kann nicht gelesen werden: %s", "The certificate file cannot be read: %s",
                  "Le fichier de certificats ne peut pas être lu : %s"},
      .sErrNoTlsForLogin{"Der Server bietet keine Verschlüsselung an; das Passwort wird nicht unverschlüsselt gesendet.",
                         "The server offers no encryption; the password is not sent unencrypted.",
                         "Le serveur ne propose pas de chiffrement ; le mot de passe n'est pas envoyé en clair."},
      .sErrTlsUnavailable{"Der Server bietet keine Verschlüsselung an; die E-Mail wurde nicht gesendet.",
                          "The server offers no encryption; the E-Mail was not sent.",
                          "Le serveur ne propose pas de chiffrement ; le mail n'a pas été envoyé."},
      .sErrMailBusy{"Eine andere E-Mail wird noch gesendet.", "Another E-Mail is still being sent.",
                    "Un autre mail est encore en cours d'envoi."},
      .sErrCancelled{"Das Senden wurde abgebrochen.", "Sending was cancelled.", "L'envoi a été annulé."},
  };
  // Returned by reference, so no call copies the texts; being const, they can be read from several
  // threads without a lock.
  return kStrings;
}

}  // namespace vorsa
