#pragma once
namespace vorsa {
int runApplication(int argc, char** argv);
}
