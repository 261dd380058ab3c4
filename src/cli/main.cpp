/*
 * Hands the arguments and standard streams to TrafilaneSimMain, returning its status.
 */
#include "cli/CliApp.h"

#include <iostream>

int main(int argc, char** argv) { return TrafilaneSimMain(argc, argv, std::cout, std::cerr); }
