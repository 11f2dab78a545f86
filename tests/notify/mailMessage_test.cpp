/*
 * Checks the text side of mail sending without a server: header encoding, the address check, the
 * report and export documents, the composed message and the choice of transport. Encoded text is
 * decoded again and compared with its source, while documents and messages are searched for exact
 * pieces. The document texts follow the global language setting, so the tests that depend on it
 * use a fixture that resets it to German.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include <string>
#include <vector>

#include "common/_functions_string_utils.h"
#include "notify/uMailMessage.h"
#include "notify/uSendMail.h"
#include "text/language.h"

namespace vorsa::test {
namespace {

class TMailLanguageTest : public ::testing::Test {
protected:
  void SetUp() override { setLanguage(DE); }
  void TearDown() override { setLanguage(DE); }
};

// Undoes encodeHeaderText: unfolds, checks every word's form, decodes.
std::string decodeHeader(const std::string& sEncoded, std::string* pProblem) {
  std::string out;
  for (const std::string& rawLine : splitString(replaceAll(sEncoded, "\r\n", "\n"), '\n')) {
    // Removes the blank that starts a folded line and is not part of the word.
    const std::string line = trim(rawLine);
    // RFC 2047 allows an encoded word 75 characters at most, its frame included.
    if (line.size() > 75) *pProblem = "word longer than 75: " + line;
    if (!startsWith(line, "=?UTF-8?B?") || !endsWith(line, "?=")) {
      *pProblem = "not an encoded word: " + line;
      return {};
    }
    // The opening "=?UTF-8?B?" takes 10 characters and the closing "?=" another 2, so the text
    // between them is 12 shorter than the line.
    const std::string b64 = line.substr(10, line.size() - 12);
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    const std::string part = bytes.toStdString();
    // Joined together, split characters would decode correctly again, so the check has to look at
    // each word alone.
    if (!isValidUtf8(part)) *pProblem = "a word splits a character: " + line;
    out += part;
  }
  return out;
}

TEST(MailHeader, PrintableAsciiStaysAsItIs) {
  EXPECT_EQ(encodeHeaderText("Aktionsbericht vom 01.02.2026 10:00:00 von Vorsa Backup"),
            "Aktionsbericht vom 01.02.2026 10:00:00 von Vorsa Backup");
}

TEST(MailHeader, NonAsciiAndInjectionBecomeWholeUtf8Words) {
  // Besides umlauts, two kinds of plain ASCII must be encoded. Text that already looks like an
  // encoded word would otherwise be decoded by the reader, and a line break would turn the rest of
  // the subject into a header of its own, here a Bcc.
  const std::vector<std::string> texts = {
      "Bericht für Jürgen",
      "Preis 5 € und mehr",
      "=?ISO-8859-1?Q?=fc?= looks encoded",
      "line\r\nBcc: someone@example.com",
      // Long enough for several words; multi-byte characters at every offset.
      "äöüÄÖÜß€日本語テキスト äöüÄÖÜß€日本語テキスト äöüÄÖÜß€日本語テキスト äöüÄÖÜß€日本語テキスト",
  };
  for (const std::string& text : texts) {
    const std::string encoded = encodeHeaderText(text);
    // The unsigned type matters: where char is signed, bytes from 0x80 up are negative and would
    // pass the comparison.
    for (unsigned char c : encoded) EXPECT_LT(c, 0x80) << text;
    std::string problem;
    EXPECT_EQ(decodeHeader(encoded, &problem), text);
    EXPECT_EQ(problem, "") << text;
    // No bare line break: every break is a fold followed by a blank.
    EXPECT_EQ(replaceAll(encoded, "\r\n ", "").find_first_of("\r\n"), std::string::npos) << text;
  }
}

// Blanks around an address are accepted. Because the pattern is only searched for, it may match a
// part of a longer text; line breaks, angle brackets, commas and non-ASCII letters must therefore
// be refused wherever they stand, as the address ends up in SMTP commands.
TEST(MailAddress, ThePatternAndNothingThatBreaksACommand) {
  struct TCase {
    const char* sAddress;
    bool bValid;
  };
  const TCase cases[] = {
      {"backup@example.com", true},
      {" backup@example.com ", true},
      {"first.last-1@mail.example.org", true},
      {"first+tag@example.com", true},  // the pattern is searched, not anchored
      {"", false},
      {"backup@localhost", false},
      {"no-at-sign.example.com", false},
      {"a@b.c\r\nRCPT TO:<x@y.z>", false},
      {"a@b.c>\r\nDATA", false},
      {"two@a.b,three@c.d", false},
      {"jürgen@example.com", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(isValidMailAddress(c.sAddress), c.bValid) << c.sAddress;
}

// Names are separated by a bar, and a bar in front is optional. The last two are joined with the
// language's word for "and", earlier ones with a comma; a single name stays alone and an empty
// list gives an empty text.
TEST_F(TMailLanguageTest, ProfileNamesJoinWithTheLanguagesAnd) {
  EXPECT_EQ(joinProfileNames("|A|B|C"), "A, B und C");
  EXPECT_EQ(joinProfileNames("A|B"), "A und B");
  EXPECT_EQ(joinProfileNames("|A"), "A");
  EXPECT_EQ(joinProfileNames(""), "");
  EXPECT_EQ(joinProfileNames("|Daten, alt|Fotos"), "Daten, alt und Fotos");  // a comma in a name stays
  setLanguage(EN);
  EXPECT_EQ(joinProfileNames("|A|B|C"), "A, B and C");
  setLanguage(FR);
  EXPECT_EQ(joinProfileNames("|A|B|C"), "A, B et C");
}

TEST_F(TMailLanguageTest, ReportDocumentHtml) {
  TReportDocumentInput in;
  // The log is HTML already and must arrive in the document unescaped, unlike the profile names in
  // the next test.
  in.sLogText = "<span>line 1</span>\r\n<span>line 2</span>";
  in.sProfileList = "|A|B|C";
  in.sTitle = "Aktionsbericht vom X von Vorsa Backup";
  in.iProcessed = 12;
  in.iErrors = 1;
  const std::string doc = buildReportDocument(in);
  EXPECT_TRUE(startsWith(doc, "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""));
  EXPECT_NE(doc.find("xml:lang=\"de\" lang=\"de\""), std::string::npos);
  EXPECT_NE(doc.find(" <title>Aktionsbericht vom X von Vorsa Backup</title>"), std::string::npos);
  EXPECT_NE(doc.find("  <h4>Zusammenfassung</h4>\r\n  Verarbeitete Daten: <b>12</b><br />\r\n  Fehler: <b>1</b><br />"),
            std::string::npos);
  EXPECT_NE(doc.find(" <h5>Profil-log für <i>A, B und C</i></h5>\r\n \r\n <small>\r\n<span>line 1</span>"),
            std::string::npos);
  EXPECT_TRUE(endsWith(doc, " </small>\r\n</body>\r\n</html>"));
}

// One input is changed step by step, so each document is built with the fields set for the ones
// before it.
TEST_F(TMailLanguageTest, ReportDocumentVariants) {
  TReportDocumentInput in;
  in.sTitle = "T";
  in.sProfileList = "|<b>x</b>";
  // An empty log: the not-activated text; a name is escaped, not markup.
  std::string doc = buildReportDocument(in);
  EXPECT_NE(doc.find(" Die Protokollierung ist nicht aktiviert\r\n </small>"), std::string::npos);
  EXPECT_NE(doc.find("<i>&lt;b&gt;x&lt;/b&gt;</i>"), std::string::npos);

  // The log viewer's export: no summary, no profile heading.
  in.bWithSummary = false;
  in.sLogText = "L";
  doc = buildReportDocument(in);
  EXPECT_EQ(doc.find("<h4>"), std::string::npos);
  EXPECT_EQ(doc.find("<small>"), std::string::npos);
  EXPECT_NE(doc.find(" </div>\r\n\r\n <hr />\r\n <br />\r\n\r\nL\r\n</body>"), std::string::npos);

  setLanguage(EN);
  in.bHtml = false;
  in.bWithSummary = true;
  in.sProfileList = "|A|B";
  in.iProcessed = 3;
  doc = buildReportDocument(in);
  // The plain form has no tags, but it keeps the CR LF line ends. The log text "L" is still the
  // one from the step above, and the errors read 0 because iErrors was not set.
  EXPECT_EQ(doc, "T\r\n\r\nSummary\r\n\r\nProcessed data: 3\r\nErrors: 0\r\n\r\n\r\nProfile log for A and B\r\n\r\nL");
}

// The log viewer's HTML export says UTF-8 in its meta line, so its bytes are
// UTF-8: names with umlauts, the euro sign and characters outside the BMP
// come out as written, whatever the language.
TEST_F(TMailLanguageTest, LogExportIsTheUtf8DocumentItDeclares) {
  // Lines as the viewer shows them: already escaped, so "&lt;x&gt;" must not be escaped a second
  // time.
  const std::string shown = "<span class=\"action\">Größe € 𝄞 kopiert</span><br />\r\n<span>&lt;x&gt;</span><br />";
  for (TLanguageList lang : {DE, EN, FR}) {
    setLanguage(lang);
    const std::string doc = buildLogExportDocument(shown, "/home/anna/Berichte/Übersicht März.html");
    EXPECT_NE(doc.find("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />"), std::string::npos);
    EXPECT_NE(doc.find("<title>Übersicht März.html</title>"), std::string::npos);
    EXPECT_EQ(doc.find("Berichte"), std::string::npos);  // the folder is not part of the title
    EXPECT_NE(doc.find(shown), std::string::npos);
    EXPECT_EQ(doc.find("<h4>"), std::string::npos);  // no summary
    const QByteArray bytes = QByteArray::fromStdString(doc);
    // Decoding replaces invalid bytes with a substitute character, so the bytes come back
    // unchanged only if the document was valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);  // no byte that is not UTF-8
  }
}

TEST(MailMessage, MultipartWithUtf8BodyAndAttachment) {
  TMailMessage m;
  m.sFrom = "sender@example.com";
  m.sTo = "to@example.com";
  m.sSubject = "Grüße";
  m.sHtmlBody = "<p>für</p>";
  m.aAttachments.push_back({"Bericht: für.html", "<p>Anhang für</p>"});
  // Date and boundary are given, so the message is the same each time and can be searched for
  // fixed text.
  m.sDate = "Sun, 13 Dec 2026 10:00:00 +0000";
  m.sBoundary = "=_b";
  const std::string msg = composeMailMessage(m);
  for (const std::string& line : splitString(replaceAll(msg, "\r\n", "\n"), '\n')) {
    // SMTP limits a line to 998 characters without its CR LF, which is why a long body has to be
    // wrapped.
    EXPECT_LE(line.size(), 998u);
    for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;  // 7-bit clean
  }
  // A blank line is written as CR LF CR LF, so two line feeds in a row mean that a CR was left
  // out.
  EXPECT_EQ(msg.find("\n\n"), std::string::npos) << "bare LF";
  EXPECT_NE(msg.find("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"), std::string::npos);
  EXPECT_NE(msg.find("Content-Type: multipart/mixed; boundary=\"=_b\""), std::string::npos);
  EXPECT_NE(msg.find("--=_b\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                     QByteArray("<p>für</p>").toBase64().toStdString()),
            std::string::npos);
  // The name is percent-encoded from its UTF-8 bytes: the colon becomes %3A, the blank %20 and "ü"
  // the two bytes %C3%BC.
  EXPECT_NE(msg.find("filename*=UTF-8''Bericht%3A%20f%C3%BCr.html"), std::string::npos);
  // The two dashes after the boundary end the message; without them a reader would expect another
  // part.
  EXPECT_TRUE(endsWith(msg, "--=_b--\r\n"));
}

TEST(MailTransport, SettingsChooseTheTransport) {
  struct TCase {
    bool bUseSsl;
    int iTlsMode;
    TMailTransport aExpected;
  };
  // Without bUseSsl the mode is ignored, so {false, 2} stays plain. With it, mode 0 still means
  // plain, 1 is TLS from the first byte, 2 demands STARTTLS and 3 uses it only when the server
  // offers it.
  const TCase cases[] = {
      {false, -1, mtPlain},   {false, 2, mtPlain},          {true, 0, mtPlain},
      {true, 1, mtImplicitTls}, {true, 2, mtStartTlsRequired}, {true, 3, mtStartTlsWhenOffered},
      // The stored default and unknown modes must not fall back to no TLS.
      {true, -1, mtStartTlsRequired}, {true, 7, mtStartTlsRequired},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(mailTransport(c.bUseSsl, c.iTlsMode), c.aExpected) << c.bUseSsl << "/" << c.iTlsMode;
}

}  // namespace
}  // namespace vorsa::test
