#include "shell/_startup_procs.h"
#include "ui/uWindowsFrontEnd.h"

int main(int argc, char** argv) {
  vorsa::TLifeCycleHooks hooks;
  vorsa::addWindowHooks(hooks);  // used only with a display and without -headless
  vorsa::setLifeCycleHooks(std::move(hooks));
  return vorsa::runApplication(argc, argv);
}
