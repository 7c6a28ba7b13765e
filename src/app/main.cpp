/*
 * Hands the command line to RunApplication and returns its result as the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
