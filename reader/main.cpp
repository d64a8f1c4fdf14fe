// The chess game-score reader as a desktop program.
#include "reader/reader.h"
#include "screen/host.h"

int main(int argc, char** argv) { return screen::run_program(argc, argv, reader_program()); }
