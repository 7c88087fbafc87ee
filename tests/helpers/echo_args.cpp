// A program for the WinExec tests: writes its working directory, then each
// argument, one a line, to the file ECHO_ARGS_OUT names, then ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* out = std::getenv("ECHO_ARGS_OUT");
  if (!out) return 1;
  FILE* f = std::fopen(out, "w");
  if (!f) return 1;
  char cwd[4096];
  std::fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  const char* show = std::getenv("TAMROD_SHOW");
  std::fprintf(f, "show=%s\n", show ? show : "");
  std::fclose(f);
  return 0;
}
