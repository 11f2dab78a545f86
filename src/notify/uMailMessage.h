// What a report mail is made of: the report document (also the log viewer's
// HTML export), the joined profile names, RFC 2047 header words and the MIME
// message handed to the SMTP transport. Pure functions, no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorsa {

// The recipient check of the options dialog and the report: the text must
// contain a match of the address pattern, and nothing that could end the
// address early in an SMTP command or a header (blanks, controls, <, >, ",").
bool isValidMailAddress(std::string_view sAddress);

// "|A|B|C" -> "A, B und C" (the language's "and"); fewer than two names: unchanged.
std::string joinProfileNames(std::string_view sList);

struct TReportDocumentInput {
  std::string sLogText;      // HTML lines of the run log; empty: "logging is not activated"
  std::string sProfileList;  // "|"-separated names (shown joined)
  std::string sTitle;
  int iProcessed = 0;
  int iErrors = 0;
  bool bWithSummary = true;
  bool bHtml = true;  // false: the plain-text form
};
// Lines joined with CR LF, trimmed. The profile names and the title are
// escaped for HTML; the log text is taken as it is (it is HTML already).
std::string buildReportDocument(const TReportDocumentInput& in);

// The log viewer's HTML export: the report document of the shown lines
// without summary and profile list, titled with the chosen file's name
// without its folder. UTF-8, as its meta line declares.
std::string buildLogExportDocument(const std::string& sShownText, const std::string& sTargetPath);

// A header text as it may stand in a header: printable ASCII as it is, anything
// else as UTF-8 "B" encoded words of at most 75 characters, folded with CR LF SP.
std::string encodeHeaderText(std::string_view sUtf8);

struct TMailAttachment {
  std::string sFileName;  // UTF-8
  std::string sContent;   // UTF-8 HTML
};

struct TMailMessage {
  std::string sFrom;     // address only; may be empty
  std::string sTo;       // address only
  std::string sSubject;  // UTF-8
  std::string sHtmlBody; // UTF-8
  std::vector<TMailAttachment> aAttachments;
  std::string sDate;      // RFC 5322 date; empty: now
  std::string sBoundary;  // empty: a random one
};
// The whole message with CR LF line ends: headers, then the HTML body alone
// or a multipart/mixed of the body and the attachments, all base64 and
// declared UTF-8.
std::string composeMailMessage(const TMailMessage& m);

}  // namespace vorsa
