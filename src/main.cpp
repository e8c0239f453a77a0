// Riff Islands: starts the game. Everything else lives in the game library.
#include "app/app.h"

int main(int argc, char** argv) { return RunGame(argc, argv); }
