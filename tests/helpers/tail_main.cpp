// A program for the entry point's test: its WinMain writes the command tail
// and the show state to the file TAIL_OUT names.
#include <cstdio>
#include <cstdlib>

#include "win16/kernel.h"

int PASCAL WinMain(HINSTANCE, HINSTANCE previous, LPSTR tail, int show) {
  FILE* f = std::fopen(std::getenv("TAIL_OUT"), "wb");
  if (!f) return 2;
  std::fprintf(f, "%s\n%d\n%d\n", tail, show, previous ? 1 : 0);
  std::fclose(f);
  return 7;
}
