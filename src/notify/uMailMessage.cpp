/*
 * Builds the text of a report mail in stages and keeps no state between calls. buildReportDocument
 * turns the figures, profile names and log lines into one HTML or plain-text document, and
 * buildLogExportDocument reuses it for a saved log. composeMailMessage then wraps an HTML body and
 * its attachments into headers and base64 parts ready for the SMTP upload. The helpers in the
 * unnamed namespace cover one encoding step each. Log text must already be HTML when it comes in
 * for the HTML form, as it is inserted unescaped.
 */
#include "notify/uMailMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "common/_functions_string_utils.h"
#include "logging/_functions_log.h"
#include "logging/uRunLogTexts.h"
#include "common/_global_vars.h"
#include "notify/uMailTexts.h"
#include "platform/_functions_files.h"
#include "text/language.h"

namespace vorsa {

namespace {

constexpr const char* kCrLf = "\r\n";

// The summary figures of the report use entities for these letters, so the
// summary reads right even where a mail program ignores the declared charset.
std::string entities(std::string s) {
  // No replacement contains a letter of the table, so the order of the pairs does not matter.
  // Angle brackets pass unchanged, which lets callers hand in text that already has markup such as
  // <b>.
  static const std::pair<const char*, const char*> kMap[] = {
      {"ä", "&auml;"},   {"Ä", "&Auml;"},   {"ö", "&ouml;"},   {"Ö", "&Ouml;"},
      {"ü", "&uuml;"},   {"Ü", "&Uuml;"},   {"ß", "&szlig;"},  {"É", "&Eacute;"},
      {"é", "&eacute;"}, {"Á", "&Aacute;"}, {"á", "&aacute;"}, {"»", "&raquo;"}};
  for (const auto& [from, to] : kMap) s = replaceAll(std::move(s), from, to);
  return s;
}

std::string base64Lines(std::string_view data) {
  const QByteArray b64 = QByteArray(data.data(), qsizetype(data.size())).toBase64();
  std::string out;
  // 100 bytes give 136 base64 characters, cut into lines of 76 and 60; the reserve of 136 + 2 + 2
  // = 140 holds both with their CR LF. Empty data gives no line at all.
  out.reserve(size_t(b64.size()) + size_t(b64.size()) / 76 * 2 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    out.append(b64.constData() + i, size_t(std::min<qsizetype>(76, b64.size() - i)));
    out += kCrLf;
  }
  return out;
}

// A CR or LF counts as not plain, so such a text gets encoded and cannot end its header line. "=?"
// is refused too, because a mail program could take it for the start of an encoded word.
bool isPlainHeaderText(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7e) return false;
  return s.find("=?") == std::string_view::npos;
}

// RFC 2231 value: attr-chars as they are, every other byte as %XX.
std::string percentEncoded(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, bytes above 0x7f would give kHex a negative
  // index. "ü" is the bytes C3 BC and becomes "%C3%BC".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
        c == '_') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A quoted-string fallback for old readers: printable ASCII without quotes.
std::string asciiFallback(std::string_view s) {
  std::string out;
  // Works on bytes, so "ü" turns into two underscores. A quote or backslash would end or escape
  // the quoted string.
  for (unsigned char c : s) out += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? char(c) : '_';
  return out;
}

std::string randomBoundary() {
  static const char* kHex = "0123456789abcdef";
  std::string b = "=_vorsa_";
  // Base64 uses neither "_" nor "-", so no line of an encoded part can look like this delimiter.
  for (int i = 0; i < 32; ++i) b += kHex[QRandomGenerator::system()->bounded(16)];
  return b;
}

}  // namespace

bool isValidMailAddress(std::string_view sAddress) {
  // Only this copy is trimmed; a caller must trim the address itself before using it, as deliver
  // does.
  const std::string address = trim(sAddress);
  if (address.empty()) return false;
  for (unsigned char c : address)
    if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"') return false;
  static const QRegularExpression kPattern(R"([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+[\.]+([_a-zA-Z\d\-]+)+)");
  return kPattern.match(toQString(address)).hasMatch();
}

std::string joinProfileNames(std::string_view sList) {
  std::vector<std::string> names;
  for (std::string& n : splitString(sList, '|'))
    if (!n.empty()) names.push_back(std::move(n));
  // "|A" gives "A" and "||" an empty string. Past this line there are at least two names, so head
  // is never empty.
  if (names.size() < 2) return names.empty() ? std::string() : names.front();
  std::vector<std::string> head(names.begin(), names.end() - 1);
  return joinStrings(head, ", ") + " " + tx(mailStrings().sAnd) + " " + names.back();
}

std::string buildReportDocument(const TReportDocumentInput& in) {
  const TRunLogStrings& rl = runLogStrings();
  const TMailStrings& ms = mailStrings();
  const std::string colon = tx(rl.sColon);
  const std::string names = joinProfileNames(in.sProfileList);
  // Trimmed before the emptiness checks below, so a log of blanks alone also gets the "not
  // activated" text.
  const std::string logText = trim(in.sLogText);
  std::vector<std::string> lines;

  if (!in.bHtml) {
    lines.push_back(in.sTitle);
    lines.push_back("");
    if (in.bWithSummary) {
      lines.push_back(tx(rl.sSummary));
      lines.push_back("");
      lines.push_back(tx(rl.sProcessedData) + colon + " " + std::to_string(in.iProcessed));
      lines.push_back(tx(rl.sErrors) + colon + " " + std::to_string(in.iErrors));
    }
    lines.push_back("");
    if (in.bWithSummary) {
      lines.push_back("");
      lines.push_back(tx(ms.sProfileLogFor) + " " + names);
      lines.push_back("");
    } else {
      lines.push_back("");
      lines.push_back("");
    }
    lines.push_back(logText.empty() ? tx(ms.sLoggingNotActive) : logText);
    return trim(joinStrings(lines, kCrLf));
  }

  const std::string title = logHtml(in.sTitle);
  const std::string lang = languageCode();
  lines.push_back(
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  lines.push_back("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + lang + "\" lang=\"" + lang + "\">");
  for (const char* s : {"<head>", " <style type=\"text/css\">", "  <!--", "   body { font-size: 8pt; font-family: Tahoma; }",
                        "  -->", " </style>", " <meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" />"})
    lines.push_back(s);
  lines.push_back(" <title>" + title + "</title>");
  lines.push_back("</head>");
  lines.push_back("<body>");
  lines.push_back(" <div>");
  lines.push_back("  <h1 style=\"font-size:160%;\"><b><i>" + title + "</i></b></h1>");
  if (in.bWithSummary) {
    lines.push_back("  <h4>" + tx(rl.sSummary) + "</h4>");
    lines.push_back("  " + entities(tx(rl.sProcessedData) + colon + " <b>" + std::to_string(in.iProcessed)) + "</b><br />");
    lines.push_back("  " + entities(tx(rl.sErrors) + colon + " <b>" + std::to_string(in.iErrors)) + "</b><br />");
  }
  lines.push_back(" </div>");
  if (in.bWithSummary) {
    lines.push_back(" <hr />");
    // The names are escaped here and not where they are joined, because the plain-text form shows
    // them raw.
    lines.push_back(" <h5>" + tx(ms.sProfileLogFor) + " <i>" + logHtml(names) + "</i></h5>");
    lines.push_back(" ");
    lines.push_back(" <small>");
  } else {
    // This one entry carries its own CR LFs, so the join leaves an empty line before the rule and
    // another after the break.
    lines.push_back(std::string(kCrLf) + " <hr />" + kCrLf + " <br />" + kCrLf);
  }
  lines.push_back(logText.empty() ? " " + tx(ms.sLoggingNotActive) : logText);
  if (in.bWithSummary) lines.push_back(" </small>");
  lines.push_back("</body>");
  lines.push_back("</html>");
  return trim(joinStrings(lines, kCrLf));
}

std::string buildLogExportDocument(const std::string& sShownText, const std::string& sTargetPath) {
  TReportDocumentInput in;
  in.sLogText = sShownText;
  in.sTitle = fileNameOf(sTargetPath);
  // Without the summary neither the figures nor the profile list are shown, so those fields can
  // keep their defaults.
  in.bWithSummary = false;
  in.bHtml = true;
  return buildReportDocument(in);
}

std::string encodeHeaderText(std::string_view sUtf8) {
  if (isPlainHeaderText(sUtf8)) return std::string(sUtf8);
  // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word
  // stays within the 75 characters RFC 2047 allows. Words never split a character.
  constexpr size_t kChunk = 45;
  std::string out;
  size_t i = 0;
  while (i < sUtf8.size()) {
    // For 25 times "ä" (50 bytes) the first end is 45, inside a character; the loop steps back to
    // 44, and the other 6 bytes form the second word. The bound i + 1 keeps at least one byte per
    // word, so malformed input cannot stall the outer loop.
    size_t end = std::min(i + kChunk, sUtf8.size());
    while (end > i + 1 && end < sUtf8.size() && (static_cast<unsigned char>(sUtf8[end]) & 0xC0) == 0x80) --end;
    const QByteArray b64 = QByteArray(sUtf8.data() + i, qsizetype(end - i)).toBase64();
    // Readers drop the folding blank between two encoded words, so the text joins up again without
    // a gap.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + b64.toStdString() + "?=";
    i = end;
  }
  return out;
}

std::string composeMailMessage(const TMailMessage& m) {
  const std::string date =
      m.sDate.empty() ? QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString() : m.sDate;
  // Only the From header falls back to the recipient; deliver gets the envelope sender separately,
  // and it stays empty.
  const std::string fromAddress = m.sFrom.empty() ? m.sTo : m.sFrom;
  std::string h;
  h += "Date: " + date + kCrLf;
  h += std::string("From: \"") + kAppName + "\" <" + fromAddress + ">" + kCrLf;
  h += "To: <" + m.sTo + ">" + kCrLf;
  h += "Subject: " + encodeHeaderText(m.sSubject) + kCrLf;
  h += "MIME-Version: 1.0" + std::string(kCrLf);
  h += std::string("X-Mailer: ") + kAppName + kCrLf;
  h += "X-Priority: 3" + std::string(kCrLf);

  // The part starts with its own Content headers, so it can either follow the message headers
  // directly or stand behind a delimiter. Its last line ends in CR LF, which puts the next
  // delimiter at a line start.
  const std::string bodyPart = std::string("Content-Type: text/html; charset=UTF-8") + kCrLf +
                               "Content-Transfer-Encoding: base64" + kCrLf + kCrLf + base64Lines(m.sHtmlBody);
  if (m.aAttachments.empty()) return h + bodyPart;

  // A boundary given by the caller is used unchecked: it must hold no quote and must not occur as
  // a delimiter line inside a part.
  const std::string boundary = m.sBoundary.empty() ? randomBoundary() : m.sBoundary;
  std::string out = h + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + kCrLf + kCrLf +
                    "This is a multi-part message in MIME format." + kCrLf;
  out += "--" + boundary + kCrLf + bodyPart;
  for (const TMailAttachment& a : m.aAttachments) {
    out += "--" + boundary + kCrLf;
    out += "Content-Type: text/html; charset=UTF-8; name=\"" + asciiFallback(a.sFileName) + "\"" + kCrLf;
    out += "Content-Transfer-Encoding: base64" + std::string(kCrLf);
    out += "Content-Disposition: attachment; filename*=UTF-8''" + percentEncoded(a.sFileName) + kCrLf + kCrLf;
    out += base64Lines(a.sContent);
  }
  // The trailing "--" marks the end of the last part; without it a reader cannot tell a complete
  // message from a cut one.
  out += "--" + boundary + "--" + kCrLf;
  return out;
}

}  // namespace vorsa
