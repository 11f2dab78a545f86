#include "ui/uLanguageSwitch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <map>

#include "text/language.h"

namespace vorsa {

namespace {
std::map<int, std::function<void()>>& followers() {
  static std::map<int, std::function<void()>> f;
  return f;
}
int gNextFollower = 1;
}  // namespace

void applyLanguage(int iLanguage) {
  setLanguage(iLanguage);
  // Sent, not posted: "Abbrechen" in the options dialog switches back at
  // once, and nothing may show the other language in between. A widget
  // passes the event on to its children, so only windows without a parent
  // are sent it; dialogs that have one get it from there.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->parentWidget()) continue;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(top, &change);
  }
  const auto copy = followers();  // a follower may remove itself
  for (const auto& [id, follower] : copy) follower();
}

int addLanguageFollower(std::function<void()> follower) {
  followers().emplace(gNextFollower, std::move(follower));
  return gNextFollower++;
}

void removeLanguageFollower(int iId) { followers().erase(iId); }

}  // namespace vorsa
