// The chess game-score reader as a desktop program.
#include "reader/reader.h"
#include "screen/desktop/desktop.h"

int main(int argc, char** argv) { return screen::run_program(argc, argv, reader_program()); }
