// Switching the language of the running program: the text tables at once
// (every text is looked up when it is used), then every open window through
// Qt's LanguageChange event, the tray menu and whatever else registered.
//
// A window follows by overriding changeEvent:
//   if (event->type() == QEvent::LanguageChange) retranslate();
#pragma once

#include <functional>

namespace vorsa {

void applyLanguage(int iLanguage);

// Parts without a widget of their own (the tray icon, the desktop actions)
// are told after the windows. Returns an id for removeLanguageFollower.
int addLanguageFollower(std::function<void()> follower);
void removeLanguageFollower(int iId);

}  // namespace vorsa
