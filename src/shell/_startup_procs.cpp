#include "shell/_startup_procs.h"
#include <QCoreApplication>
namespace vorsa {
int runApplication(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return 0;
}
}  // namespace vorsa
