// Small helpers every window uses: texts and names for display, themed icons
// with the bundled fallbacks, and the program's shortcuts as key sequences.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <string>

#include "shell/_functions_main_form.h"
#include "text/language.h"

namespace vorsa {

// A text of the tables in the current language.
QString qtx(const TText& t);
// Bytes as they are stored (a name need not be UTF-8) for display only.
QString toDisplay(const std::string& s);
// The display name with the silent-mode suffix while silent mode is on.
QString applicationTitle();

// The freedesktop icon of that name, else the bundled picture ":/icons/<name>.svg".
QIcon themedIcon(const char* sName);
QIcon rowIconPicture(TRowIcon aIcon);
// The program's icon: normal, in silent mode, or one frame of the running animation.
QIcon programIcon(bool bSilent, int iFrame = -1);

// A shortcut of the command table (virtual key with kShortCut* bits).
QKeySequence keySequence(int iShortCut);

}  // namespace vorsa
