#include <QCoreApplication>

#include "shell/_startup_procs.h"

int main(int argc, char** argv) { return vorsa::runApplication(argc, argv); }
