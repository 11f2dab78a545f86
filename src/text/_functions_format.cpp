#include "text/_functions_format.h"
#include <QDateTime>
namespace vorsa {
std::string formatLogTimeStamp() {
  return QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss").toStdString();
}
}  // namespace vorsa
